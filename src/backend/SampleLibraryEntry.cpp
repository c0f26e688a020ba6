/*
 * Fills a sample entry from a JSON element and derives a readable display name when the backend
 * sends none. The entry is reset first, so nothing from an earlier read survives.
 */
#include "backend/SampleLibraryEntry.h"

#include "backend/JsonFields.h"

#include <cstring>

using namespace jsonfields;

juce::String stripLeadingTagWords (const juce::String& name)
{
    static const char* const tagWords[] = { "rnb", "inst" };
    auto text = name;

    while (text.isNotEmpty())
    {
        // Lowered again on each pass, because the text shrinks with every tag removed.
        auto lower = text.toLowerCase();
        bool removed = false;

        for (auto tag : tagWords)
        {
            auto length = (int) std::strlen (tag);

            // The tag must be followed by something, so a sample named just "rnb" keeps its name.
            if (lower.startsWith (tag) && text.length() > length)
            {
                auto next = text[length];

                // The separator is required, so "instrument" stays whole, while "RnB_inst-Pad"
                // loses one tag per pass and ends as "Pad".
                if (next == ' ' || next == '-' || next == '_')
                {
                    text = text.substring (length + 1);
                    removed = true;
                    break;
                }
            }
        }

        if (! removed)
            break;
    }

    return text;
}

void SampleLibraryEntry::readFromVar (const juce::var& value)
{
    *this = SampleLibraryEntry();

    if (! isObject (value))
        return;

    id = text (value, "id");
    name = text (value, "name");
    // Needs the name read just above.
    displayName = has (value, "display_name") ? text (value, "display_name") : stripLeadingTagWords (name);
    fileName = text (value, "filename");
    path = text (value, "path");
    absolutePath = text (value, "absolute_path");
    category = text (value, "category");
    subcategory = text (value, "subcategory");
    key = text (value, "key");
    bpm = floatNumber (value, "bpm");
    // Milliseconds become seconds: 1500 gives 1.5.
    duration = toFloat (number (value, "duration_ms") / 1000.0);
    fileSizeBytes = integer (value, "file_size_bytes");
    favorite = boolean (value, "favorite");
    playCount = integer (value, "play_count");
    tags = textArray (get (value, "tags"));
    genreHints = textArray (get (value, "genre_hints"));
}
