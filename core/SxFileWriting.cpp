/*
 * Writes the bytes to a hidden temporary file beside the target, then moves it over the target
 * only after writing succeeded.
 */
#include "core/SxFileWriting.h"

bool writeFileReplacing (const juce::File& target, const void* data, size_t size)
{
    // A null buffer of size zero passes this check and replaces the target with an empty file.
    if (target == juce::File() || (data == nullptr && size != 0))
        return false;

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        if (size > 0 && ! out.write (data, size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}
