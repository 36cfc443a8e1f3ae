#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace tovelmark::replay {

// Reads a stream line by line in large blocks: a line ends at "\n" (which is not part of it), a
// last line without "\n" counts, and a UTF-8 byte-order mark at the very start is dropped.
// Memory is one block plus the longest line, whatever the length of the input.
class LineReader {
public:
    explicit LineReader(std::istream& in);

    // Reads the first block, so that a caller can look at it before the first line is taken.
    // Returns false on a read error.
    bool Prime();
    // The bytes read so far and not yet returned as lines (after Prime: the first block).
    std::string_view Pending() const { return std::string_view(buffer_).substr(begin_, end_ - begin_); }

    // The next line, valid until the next call; false at the end of the input or on a read error.
    bool Next(std::string_view& line);

    // True once the stream reported a read error (not the end of the input).
    bool failed() const { return failed_; }

private:
    bool Fill();

    std::istream& in_;
    std::string buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool primed_ = false;
    bool eof_ = false;
    bool failed_ = false;
};

}  // namespace tovelmark::replay
