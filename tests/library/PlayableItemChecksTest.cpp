/*
 * Writes small sample, folder, XPM and SFZ files into a temporary folder and checks which catalog
 * items isItemPlayable accepts. Each test sets up its files first, then walks a table of cases,
 * turning a source kind and a path into an item and comparing the answer with the expected one.
 * The first test covers the kinds themselves, and the other two cover program and SFZ texts that
 * must lead to a sample on disk. In those two, one file is rewritten for every case, so the
 * samples set up beforehand stay the same from case to case.
 */
#include "library/PlayableItemChecks.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
hxv::InstrumentCatalogItem itemOf (const char* kind, const juce::File& path)
{
    hxv::InstrumentCatalogItem item;
    item.source_type = kind;
    item.path = path.getFullPathName();
    return item;
}

// Makes the missing parent folders first, so a nested path such as Notes/Sub/C4.wav can be given
// directly. A failed ASSERT returns from this helper, not from the test that called it.
void write (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text));
}

juce::String program (const juce::String& layers) { return "<MPCVObject><Program type=\"Keygroup\"><Instruments><Instrument><Layers>" + layers + "</Layers></Instrument></Instruments></Program></MPCVObject>"; }
} // namespace

TEST (PlayableItemChecks, KindsAskForTheirFilesOnDisk)
{
    testsupport::TempFolder temp;
    const auto wav = temp.getChildFile ("one.wav"), empty = temp.getChildFile ("empty.wav"), text = temp.getChildFile ("text.wav");
    write (wav, "RIFF....");
    ASSERT_TRUE (empty.create());
    write (text, "not audio but not empty");
    write (temp.getChildFile ("Notes/Sub/C4.wav"), "RIFF");
    write (temp.getChildFile ("Multi/readme.txt"), "x");
    write (temp.getChildFile ("Multi/C4.aif"), "FORM");

    // The first three kinds are playable with an empty path, and the second shows that case and a
    // trailing blank in the kind do not matter. A sample file is judged by having bytes, not by
    // its content, so text.wav passes and empty.wav fails. A multisample folder needs audio
    // directly inside: Multi holds C4.aif and passes, while Notes has its wav one level down in
    // Sub and fails.
    const struct
    {
        const char* kind;
        juce::File path;
        bool playable;
    } cases[] = {
        { "orvane_analog", {}, true },          { "ORVANE_STUDIO ", {}, true },      { "vst3", {}, true },
        { "audio", wav, true },                 { "audio", empty, false },           { "sample", text, true },
        { "sf2", temp.getChildFile ("none.sf2"), false },                            { "audio", temp.getFolder(), false },
        { "multisample_folder", temp.getChildFile ("Multi"), true },                 { "multisample", temp.getChildFile ("Notes"), false },
        { "multisample_folder", wav, false },   { "audio", {}, false },              { "midi", wav, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hxv::isItemPlayable (itemOf (c.kind, c.path)), c.playable) << c.kind << " " << c.path.getFullPathName();
}

TEST (PlayableItemChecks, ProgramsNeedAnActiveLayerWhoseSampleIsFound)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getChildFile ("Pack/Programs");
    write (folder.getChildFile ("Samples/Kick.WAV"), "RIFF");
    write (temp.getChildFile ("Pack/Snare.wav"), "RIFF");
    write (folder.getChildFile ("Samples/Empty.wav"), "");

    // One active layer with a non-empty sample is enough, as the second layer case shows. Kick is
    // found as Samples/Kick.WAV beside the program. For /gone/Snare.wav and the Windows path the
    // folders do not exist, so the bare name Snare.wav is looked up and found in Pack, the parent
    // of Programs.
    const struct
    {
        const char* name;
        juce::String layers;
        bool playable;
    } cases[] = {
        { "no extension, Samples folder", "<Layer><SampleName>Kick</SampleName></Layer>", true },
        { "inactive", "<Layer><Active>False</Active><SampleName>Kick</SampleName></Layer>", false },
        { "active text other", "<Layer><Active>True</Active><SampleFile>Samples/Kick.WAV</SampleFile></Layer>", true },
        { "gone absolute, bare name in parent", "<Layer><SampleFile>/gone/Snare.wav</SampleFile></Layer>", true },
        { "windows path", "<Layer><SampleFile>C:\\\\old\\\\Snare.wav</SampleFile></Layer>", true },
        { "empty sample", "<Layer><SampleName>Empty</SampleName></Layer>", false },
        { "second layer", "<Layer><SampleName>None</SampleName></Layer><Layer><SampleName>Kick</SampleName></Layer>", true },
        { "nothing", "<Layer><SampleName></SampleName></Layer>", false },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("test.xpm");
        write (file, program (c.layers));
        EXPECT_EQ (hxv::isItemPlayable (itemOf ("xpm", file)), c.playable) << c.name;
    }

    // XML that cannot be parsed must give a plain false.
    write (folder.getChildFile ("broken.xpm"), "<MPCVObject><Program");
    EXPECT_FALSE (hxv::isItemPlayable (itemOf ("xpm", folder.getChildFile ("broken.xpm"))));
}

TEST (PlayableItemChecks, SfzFilesNeedASampleOpcodeNamingAFile)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getChildFile ("Grand");
    write (folder.getChildFile ("Samples/Grand Piano C4.wav"), "RIFF");
    write (folder.getChildFile ("Samples/zero.wav"), "");

    // A sample value may hold blanks: it runs on to the next opcode, line end or tag, so the first
    // case must yield "Grand Piano C4.wav" without lokey=0. The default path works with or without
    // its closing slash. The opcode must start a word, which rules out xsample, and text after //
    // does not count.
    const struct
    {
        const char* name;
        const char* text;
        bool playable;
    } cases[] = {
        { "default path then blanks", "<control> default_path=Samples/\n<region> sample=Grand Piano C4.wav lokey=0 hikey=127", true },
        { "default path without slash", "<control>default_path=Samples\r\n<region>sample=Grand Piano C4.wav", true },
        { "after a letter", "<region> xsample=Samples/Grand Piano C4.wav", false },
        { "comment", "<region> // sample=Samples/Grand Piano C4.wav", false },
        { "quoted", "<region> sample=\"Samples\\Grand Piano C4.wav\"", true },
        { "zero bytes", "<region> sample=Samples/zero.wav", false },
        { "missing", "<region> sample=Samples/none.wav", false },
        { "ends at tag", "<region>sample=Samples/Grand Piano C4.wav<region>sample=none.wav", true },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("piano.sfz");
        write (file, c.text);
        EXPECT_EQ (hxv::isItemPlayable (itemOf ("sfz", file)), c.playable) << c.name;
    }
}
