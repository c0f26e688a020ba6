#pragma once

#include <juce_core/juce_core.h>

namespace util
{
/** Moves a file or folder into the desktop's Trash (the freedesktop layout: "files/" and "info/"
    with a ".trashinfo" beside each), so the file manager can put it back. The home Trash is
    "$XDG_DATA_HOME/Trash" (else "~/.local/share/Trash"); a file on another file system goes to
    "<its mount point>/.Trash-<uid>". The home Trash and the folders above it are made when
    missing, each private to the user. An empty path or a file that is already gone counts as
    moved. A failure, with nothing changed, says what failed and why. */
juce::Result moveToDesktopTrash (const juce::File& file);

/** The home Trash folder, from XDG_DATA_HOME when it is an absolute path. */
juce::File homeTrashFolder();
} // namespace util
