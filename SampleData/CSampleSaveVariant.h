#pragma once
// A named broken variant of the sample scenario file: a small edit of its bytes and the exact
// message that loading the edited file must give. Read from BrokenSave/<name>.txt, "key: value"
// lines (blank lines and lines starting with '#' are skipped). The edits run in order on a cursor
// that starts at offset 0:
//
//   description: the header's version is 30, the highest one refused
//   at: 16              the cursor to this offset of the file ("end": the file's size)
//   field: MAX_LEADER   the cursor just after the name of the first field of that name after the
//                       2743-byte header: at the field's value
//   find: BEGOBJECT     the cursor to the next place at or after it where the text stands
//   skip: -4            the cursor moves by this many bytes
//   int: 100            an int32, little-endian, written at the cursor, which moves past it
//   text: S002SC0000    the text's bytes written at the cursor, which moves past them
//   cut: 4              this many bytes removed at the cursor
//   truncate:           the file ends at the cursor
//   message: StreamFile: Error opening file '%FILE%'
//
// In the texts of find and text, \\ stands for a backslash, \0 for a zero byte and \xNN for the byte
// of two hexadecimal digits. In the message, \n stands for a line break, \\ for a backslash and
// %FILE% for the loaded file's path. The message is the whole error text of the load without its
// final line break.
//
// The same variants edit the sample scenario's message form (BrokenMessage/<name>.txt): the object
// set as the network environment lays it out, which has no header and no field names, so `field`
// does not apply there.
#include <cstdint>
#include <string>
#include <vector>

class CSampleSaveVariant {
public:
    struct Edit {
        std::string kind; // at, field, find, skip, int, text, cut, truncate
        std::string text; // the bytes of field, find and text
        int64_t number = 0;
        bool atEnd = false; // "at: end"
        int line = 0;
    };

    std::string name;
    std::string description;
    std::vector<Edit> edits;
    // With its escapes resolved; %FILE% still in place.
    std::string message;

    bool Parse(const std::string& text, const std::string& source, std::string& error);
    bool Read(const std::string& path, std::string& error);

    // Applies every edit, in order, to the bytes of a file (or, without field names, of a message).
    // False, with the line of the edit, when an edit reaches outside the bytes or finds nothing, and
    // for `field` on bytes without field names.
    bool Apply(std::vector<uint8_t>& bytes, std::string& error, bool withFieldNames = true) const;

    // The message with %FILE% replaced.
    std::string ExpectedMessage(const std::string& path) const;
};

// The folders of the variants of the sample file and of the sample message.
inline constexpr char kBrokenSaveFolder[] = "BrokenSave";
inline constexpr char kBrokenMessageFolder[] = "BrokenMessage";

// Reads the variant `name` (the file <folder>/<name>.txt of the sources).
bool LoadSampleSaveVariant(const std::string& sourceDir, const std::string& name, CSampleSaveVariant& variant,
                           std::string& error, const std::string& folder = kBrokenSaveFolder);
// The names of every variant of the folder, sorted.
std::vector<std::string> ListSampleSaveVariants(const std::string& sourceDir,
                                                const std::string& folder = kBrokenSaveFolder);
