/*
 * Writes small MPC drum programs as XML into a temporary pack folder, reads them back with
 * readXpmDrumProgram and loads one into a sampler. LayerSpec and InstrumentSpec describe a
 * program, programText turns them into XML, and the fixture's writeProgram saves it next to the
 * WAV files that SetUp has placed. The tests then follow the data along its path: sample lookup,
 * conversion to pad values, error texts, and at last a whole kit that replaces the sampler's pads.
 */
#include "engine/pads/MpcPadSampler.h"
#include "engine/pads/XpmDrumProgram.h"

#include "support/TestSupport.h"
#include "ui/arrangement/ArrangementAudioFiles.h"

#include <gtest/gtest.h>

namespace
{
// One sample layer of an instrument. Either sampleName or sampleFile may stay empty, so a case can
// exercise one way of naming the sample. Pan runs from 0 to 1 with 0.5 as the centre.
struct LayerSpec
{
    juce::String sampleName, sampleFile;
    bool active = true;
    float layerPan = 0.5f;
};

// Values are in the file's own scale, not the pad's: pan has its centre at 0.5, tuneCoarse counts
// semitones and tuneFine hundredths of one.
struct InstrumentSpec
{
    int number;
    float volume = 1.0f, pan = 0.5f;
    int tuneCoarse = 0, tuneFine = 0;
    std::vector<LayerSpec> layers;
};

/** An MPC drum program as the hardware writes one: instruments numbered from `first`, and a pad
    note map. */
juce::String programText (const juce::String& name, const std::vector<InstrumentSpec>& instruments,
                          const juce::String& type = "Drum", int firstNote = 37)
{
    juce::String xml;
    // Names go into the text without XML escaping, so the specs must not contain an ampersand or
    // an angle bracket.
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MPCVObject>\n  <Version><File_Version>2.1</File_Version></Version>\n"
        << "  <Program type=\"" << type << "\">\n    <ProgramName>" << name << "</ProgramName>\n    <Instruments>\n";

    for (const auto& i : instruments)
    {
        // Mute group 2 and OneShot False are fixed for each instrument; the pad checks further
        // down rely on these two values.
        xml << "      <Instrument number=\"" << i.number << "\"><Volume>" << i.volume << "</Volume><Pan>" << i.pan
            << "</Pan><TuneCoarse>" << i.tuneCoarse << "</TuneCoarse><TuneFine>" << i.tuneFine
            << "</TuneFine><MuteGroup>2</MuteGroup><OneShot>False</OneShot><Layers>";

        for (const auto& l : i.layers)
            xml << "<Layer number=\"1\"><Active>" << (l.active ? "True" : "False") << "</Active><Volume>1.0</Volume><Pan>"
                << l.layerPan << "</Pan><SampleName>" << l.sampleName << "</SampleName><SampleFile>" << l.sampleFile
                << "</SampleFile></Layer>";

        xml << "</Layers></Instrument>\n";
    }

    xml << "    </Instruments>\n    <PadNoteMap>\n";

    // Notes follow the distance from the first instrument's number: with firstNote 37, instruments
    // 1 and 3 get notes 37 and 39. An empty list never reaches front(), as the loop body does not
    // run.
    for (const auto& i : instruments)
        xml << "      <PadNote number=\"" << i.number << "\"><Note>" << (firstNote + i.number - instruments.front().number)
            << "</Note></PadNote>\n";

    xml << "    </PadNoteMap>\n  </Program>\n</MPCVObject>\n";
    return xml;
}

class XpmDrumProgramTest : public ::testing::Test
{
protected:
    // Places one file at each level: Kick in Samples, Snare beside the program, Hat one folder
    // above and Outside two folders above. The levels matter, since the lookup test expects the
    // first three to be found and the last to be refused.
    void SetUp() override
    {
        kitFolder = temp.getChildFile ("Packs").getChildFile ("Kit A");
        samples = kitFolder.getChildFile ("Samples");
        // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
        // folder. Creating Samples also creates its parents, the kit folder among them.
        ASSERT_TRUE (samples.createDirectory());
        arrangementtest::writeWav (samples.getChildFile ("Kick.wav"), 0.2);
        arrangementtest::writeWav (kitFolder.getChildFile ("Snare.wav"), 0.2);
        arrangementtest::writeWav (temp.getChildFile ("Packs").getChildFile ("Hat.wav"), 0.2);
        arrangementtest::writeWav (temp.getChildFile ("Outside.wav"), 0.2);
    }

    // The default name is reused, so each case of a table overwrites the program of the case
    // before.
    juce::File writeProgram (const juce::String& text, const juce::String& fileName = "Kit.xpm")
    {
        const auto file = kitFolder.getChildFile (fileName);
        file.replaceWithText (text);
        return file;
    }

    testsupport::TempFolder temp;
    juce::File kitFolder, samples;
};
} // namespace

TEST_F (XpmDrumProgramTest, LayersFindTheirSamplesOnlyInsideTheProgramsFolders)
{
    const auto outside = temp.getChildFile ("Outside.wav").getFullPathName();
    struct Case
    {
        const char* what;
        LayerSpec layer;
        juce::String expected; // relative to the temp folder, empty when not found
    };
    // From the kit folder, ../../Outside.wav leads to a file that does exist, so the empty result
    // shows a refusal and not a missing file. ../../../Kick.wav leads above the temp folder, and
    // only its bare name is found, in Samples.
    const Case cases[] = {
        { "bare name, no extension, in Samples", { "Kick", "" }, "Packs/Kit A/Samples/Kick.wav" },
        { "beside the program", { "Snare.wav", "" }, "Packs/Kit A/Snare.wav" },
        { "one folder up", { "Hat", "" }, "Packs/Hat.wav" },
        { "written with backslashes", { "", "Samples\\Kick.wav" }, "Packs/Kit A/Samples/Kick.wav" },
        { "climbing out with .. is cut to its bare name", { "", "../../Outside.wav" }, "" },
        { "climbing out finds the bare name inside", { "", "../../../Kick.wav" }, "Packs/Kit A/Samples/Kick.wav" },
        { "an absolute path elsewhere is not followed", { "", outside }, "" },
        { "an absolute path counts by its bare name", { "", "/old/machine/Samples/Snare.wav" }, "Packs/Kit A/Snare.wav" },
        { "an inactive layer is silent", { "Kick", "", false }, "" },
    };

    for (const auto& c : cases)
    {
        InstrumentSpec first{ 1, 1.0f, 0.5f, 0, 0, { c.layer } };
        // A program without any sample that can be found fails to load. This second instrument
        // always finds Snare, so the cases that expect an empty first pad still pass the load
        // check.
        InstrumentSpec second{ 2, 1.0f, 0.5f, 0, 0, { { "Snare", "" } } };
        const auto file = writeProgram (programText ("Case", { first, second }));
        hxv::XpmDrumProgram program;
        juce::String error;
        ASSERT_TRUE (hxv::readXpmDrumProgram (file, program, error)) << c.what << ": " << error;
        const auto found = program.pads[0].sampleFile;
        // An empty expectation must become a default File, whose path is empty; getChildFile with
        // an empty text would name the temp folder itself.
        const auto expected = c.expected.isEmpty() ? juce::File() : temp.getFolder().getChildFile (c.expected);
        EXPECT_EQ (found.getFullPathName(), expected.getFullPathName()) << c.what;
    }
}

TEST_F (XpmDrumProgramTest, PadsGetTheirNoteTuneLevelAndPanWhicheverWayTheyAreNumbered)
{
    // Numbers 0 and 2 must land on the same pads as 1 and 3: the first instrument on pad 0, and
    // the gap kept as an empty pad 1.
    for (const int first : { 0, 1 })
    {
        InstrumentSpec kick{ first, 0.5f, 0.25f, -2, 50, { { "Kick", "", true, 0.5f } } };
        InstrumentSpec snare{ first + 2, 1.0f, 0.5f, 3, 0, { { "Snare", "", true, 1.0f } } };
        const auto file = writeProgram (programText ("Numbered", { kick, snare }));
        hxv::XpmDrumProgram program;
        juce::String error;
        ASSERT_TRUE (hxv::readXpmDrumProgram (file, program, error)) << error;
        EXPECT_EQ (program.name, "Numbered");

        const auto& pad0 = program.pads[0];
        EXPECT_EQ (pad0.sampleName, "Kick") << "numbered from " << first;
        EXPECT_FLOAT_EQ (pad0.volume, 0.5f);
        // Pan is doubled and shifted to -1 to 1: 0.25 * 2 - 1 = -0.5, and the centred layer adds
        // 0.
        EXPECT_FLOAT_EQ (pad0.pan, -0.5f);
        // Coarse and fine tune join into one value: -2 + 50 / 100 = -1.5 semitones.
        EXPECT_FLOAT_EQ (pad0.tuneSemitones, -1.5f);
        EXPECT_EQ (pad0.note, 37);
        EXPECT_EQ (pad0.muteGroup, 2);
        EXPECT_FALSE (pad0.oneShot);

        EXPECT_EQ (program.pads[1].sampleFile, juce::File()) << "no instrument for the second pad";
        EXPECT_EQ (program.pads[2].sampleName, "Snare");
        // The instrument's 0.5 gives 0 and the layer's 1.0 gives 1, which add up to full right.
        EXPECT_FLOAT_EQ (program.pads[2].pan, 1.0f) << "instrument and layer pan add up, clamped";
        EXPECT_FLOAT_EQ (program.pads[2].tuneSemitones, 3.0f);
        EXPECT_EQ (program.pads[2].note, 39);
    }
}

TEST_F (XpmDrumProgramTest, ProgramsThatCannotBeLoadedSayWhy)
{
    // The first spec names a sample that exists, so the keygroup case can fail only by its type;
    // the second is for the case where no sample turns up.
    const InstrumentSpec kick{ 1, 1.0f, 0.5f, 0, 0, { { "Kick", "" } } };
    const InstrumentSpec missing{ 1, 1.0f, 0.5f, 0, 0, { { "NotThere", "" } } };
    struct Case
    {
        const char* what;
        juce::String text;
        const char* errorStart;
    };
    // Only the start of each message is compared. The document type case gets the read error and
    // not "Not an MPC program", so it is turned away while the text is being read.
    const Case cases[] = {
        { "a keygroup program", programText ("Keys", { kick }, "Keygroup"), "Not a drum program (Keygroup): " },
        { "text that is no XML", "<MPCVObject><Program type=\"Drum\">", "Could not read the drum program " },
        { "XML that is no program", "<Preset><Name>x</Name></Preset>", "Not an MPC program: " },
        { "a document type with an entity", "<!DOCTYPE x [<!ENTITY e \"x\">]><Program/>", "Could not read the drum program " },
        { "no sample found", programText ("Empty", { missing }), "The drum program names no sample that can be found: " },
    };

    for (const auto& c : cases)
    {
        const auto file = writeProgram (c.text);
        hxv::XpmDrumProgram program;
        juce::String error;
        EXPECT_FALSE (hxv::readXpmDrumProgram (file, program, error)) << c.what;
        EXPECT_TRUE (error.startsWith (c.errorStart)) << c.what << ": " << error;
    }

    // A missing file has its own message, which names the file without its folder and can
    // therefore be compared whole.
    hxv::XpmDrumProgram program;
    juce::String error;
    EXPECT_FALSE (hxv::readXpmDrumProgram (kitFolder.getChildFile ("Gone.xpm"), program, error));
    EXPECT_EQ (error, "Drum program not found: Gone.xpm");
}

TEST_F (XpmDrumProgramTest, AKitReplacesEveryPadAtOnceAndAFailedOneChangesNothing)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    hxv::MpcPadSampler sampler;
    // Pad 5 lies beyond the three pads the program fills, so it shows whether the load also clears
    // what it does not use.
    auto old = std::make_shared<juce::AudioBuffer<float>> (1, 100);
    old->clear();
    ASSERT_TRUE (sampler.setPadSample (5, old, 0, 0, "Old", 41));

    InstrumentSpec kick{ 1, 0.8f, 0.5f, 2, 0, { { "Kick", "" } } };
    InstrumentSpec snare{ 2, 1.0f, 0.0f, 0, 0, { { "Snare", "" } } };
    InstrumentSpec hat{ 3, 1.0f, 0.5f, 0, 0, { { "Hat", "" } } };
    const auto file = writeProgram (programText ("House Kit", { kick, snare, hat }, "Drum", 36));

    const auto result = sampler.loadXpmKit (file, {}, formats);
    ASSERT_TRUE (result.success) << result.error;
    EXPECT_EQ (result.programName, "House Kit");
    EXPECT_EQ (result.padsLoaded, 3);
    EXPECT_TRUE (sampler.padHasSample (0));
    EXPECT_TRUE (sampler.padHasSample (2));
    EXPECT_FALSE (sampler.padHasSample (5)) << "pads the program leaves empty go back to the default kit";
    EXPECT_EQ (sampler.getPadSettings (5).name, "Pad 6");

    const auto pad0 = sampler.getPadSettings (0);
    EXPECT_EQ (pad0.name, "Kick");
    EXPECT_EQ (pad0.midiNote, 36);
    EXPECT_FLOAT_EQ (pad0.tune, 2.0f);
    EXPECT_FLOAT_EQ (pad0.volume, 0.8f);
    // The file's pan of 0.0 is full left on the pad's scale.
    EXPECT_FLOAT_EQ (sampler.getPadSettings (1).pan, -1.0f);
    // The pad keeps the full path of the file that was found, though the program gave only the
    // bare name "Kick".
    EXPECT_EQ (juce::File (pad0.samplePath), samples.getChildFile ("Kick.wav"));

    // The pads sound: a trigger of the kick renders audio.
    sampler.setSampleRate (44100.0);
    ASSERT_TRUE (sampler.triggerPad (0, 1.0f, 0.0f, -1.0f, -1.0f));
    // Cleared first, so that the level measured below can come only from the sampler.
    juce::AudioBuffer<float> out (2, 2048);
    out.clear();
    sampler.renderBlock (out, 0, 2048);
    EXPECT_GT (out.getMagnitude (0, 0, 2048), 0.01f);

    // This program has no instruments at all. The load must find that out before it touches a pad,
    // or the kit loaded above would be lost. Its own file name leaves Kit.xpm as it is.
    const auto broken = writeProgram ("<MPCVObject><Program type=\"Drum\"></Program></MPCVObject>", "Broken.xpm");
    const auto failed = sampler.loadXpmKit (broken, {}, formats);
    EXPECT_FALSE (failed.success);
    EXPECT_FALSE (failed.error.isEmpty());
    EXPECT_TRUE (sampler.padHasSample (0)) << "a failed load keeps the pads";
    EXPECT_EQ (sampler.getPadSettings (0).name, "Kick");
}
