#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovelmark {

// How much of an input a reader takes: no line longer than `longest_line` bytes (its line end not
// counted), no more than `most_bytes` in all. Whatever the input (a device without line ends, a
// pipe that never ends, a file of gigabytes), a reader holds at most one block and one line.
struct InputLimits {
    std::size_t longest_line = 64 * 1024;
    std::uint64_t most_bytes = std::numeric_limits<std::uint64_t>::max();
};

// Reads a stream line by line in large blocks: a line ends at "\n" (which is not part of it), a
// last line without "\n" counts, and a UTF-8 byte-order mark at the very start is dropped.
// Reading stops at the first line longer than the limit and once more bytes came than the limit
// allows: stopped() says why, and the reader never reads on after that.
class LineInput {
public:
    enum class Stop {
        None,         // still reading, or the input ended
        ReadError,    // the stream reported a read error
        LineTooLong,  // a line longer than longest_line: too_long_start() holds its beginning
        TooBig,       // more than most_bytes
    };

    LineInput(std::istream& in, InputLimits limits);

    // Reads the first block, so that a caller can look at it before the first line is taken.
    // Returns false on a read error.
    bool Prime();
    // The bytes read so far and not yet returned as lines (after Prime: the first block).
    std::string_view Pending() const { return std::string_view(buffer_).substr(begin_, end_ - begin_); }

    // The next line, valid until the next call; false at the end of the input or when reading
    // stopped (stopped() says why).
    bool Next(std::string_view& line);

    Stop stopped() const { return stop_; }
    bool failed() const { return stop_ == Stop::ReadError; }
    // The first longest_line bytes of the line that was too long.
    std::string_view too_long_start() const { return too_long_start_; }
    const InputLimits& limits() const { return limits_; }
    // False when the line Next returned last had no "\n" (the end of the input came first).
    bool last_line_ended() const { return last_line_ended_; }

private:
    bool Fill();
    // The pending bytes without a line end pass the line limit, or the input the limit on the
    // whole: sets the stop and says so.
    bool OverLimit();

    std::istream& in_;
    InputLimits limits_;
    std::string buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t total_ = 0;
    bool primed_ = false;
    bool eof_ = false;
    bool last_line_ended_ = true;
    Stop stop_ = Stop::None;
    std::string too_long_start_;
};

// "64 KB", "512 MB": a limit as a message states it (powers of 1024, as the limits are set).
std::string LimitText(std::uint64_t bytes);

// A file a program reads, opened so that nothing blocks without a word: the open never waits (a
// FIFO without a writer is opened at once), and where the input is a pipe, a FIFO, a terminal or
// another device that has sent nothing after a second, one line on standard error says what is
// awaited ("tovelmark-backtest: wartet auf Daten aus 'PFAD' …"); then it waits as long as it
// takes, as a pipe given on purpose should. "-" is standard input. A directory or a path that
// cannot be opened throws InputOpenError with a German message naming the path.
class InputOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::istream& stream() { return *stream_; }
    // True for a regular file (its size is known); false for a pipe, FIFO or device.
    bool regular() const { return regular_; }

private:
    class Buffer;
    int fd_ = -1;
    bool owned_ = false;
    bool regular_ = false;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::istream> stream_;
};

// Waits until the descriptor `fd` has data or its end, saying after `notice_after_ms` on standard
// error that it waits for `what`. Used by InputFile; a reader of standard input calls it too.
void AwaitData(int fd, const std::string& what, int notice_after_ms = 1000);

}  // namespace tovelmark
