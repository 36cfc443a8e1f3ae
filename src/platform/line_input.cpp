#include "platform/line_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <streambuf>

#include "platform/safe_echo.h"

namespace tovelmark {

namespace {

constexpr std::size_t kBlock = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

LineInput::LineInput(std::istream& in, InputLimits limits) : in_(in), limits_(limits) {}

// Moves the unread rest to the front and appends one block; false when nothing more came.
bool LineInput::Fill() {
    if (eof_ || stop_ != Stop::None) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() < end_ + kBlock) {
        // A long line grows the buffer in doubling steps, not a block at a time; the line limit
        // bounds it.
        if (buffer_.capacity() < end_ + kBlock) buffer_.reserve(std::max(end_ + kBlock, 2 * buffer_.capacity()));
        buffer_.resize(end_ + kBlock);
    }
    in_.read(buffer_.data() + end_, static_cast<std::streamsize>(kBlock));
    const auto got = static_cast<std::size_t>(in_.gcount());
    end_ += got;
    total_ += got;
    if (in_.bad()) {
        stop_ = Stop::ReadError;
    } else if (!in_) {
        eof_ = true;
    }
    return got > 0;
}

bool LineInput::Prime() {
    if (!primed_) {
        primed_ = true;
        // The mark may arrive split over reads of a pipe: read until three bytes or the end.
        while (end_ < kByteOrderMark.size() && Fill()) {
        }
        if (Pending().starts_with(kByteOrderMark)) begin_ += kByteOrderMark.size();
    }
    return stop_ != Stop::ReadError;
}

bool LineInput::OverLimit() {
    if (end_ - begin_ > limits_.longest_line) {
        too_long_start_.assign(buffer_.data() + begin_, limits_.longest_line);
        stop_ = Stop::LineTooLong;
        return true;
    }
    if (total_ > limits_.most_bytes) {
        stop_ = Stop::TooBig;
        return true;
    }
    return false;
}

bool LineInput::Next(std::string_view& line) {
    Prime();
    if (stop_ != Stop::None) return false;
    std::size_t searched = begin_;
    for (;;) {
        const std::size_t scan_end = std::min(end_, begin_ + limits_.longest_line + 1);
        const char* start = buffer_.data() + searched;
        const auto* newline =
            searched < scan_end ? static_cast<const char*>(std::memchr(start, '\n', scan_end - searched)) : nullptr;
        if (newline) {
            const auto at = static_cast<std::size_t>(newline - buffer_.data());
            // The bytes up to this line end must lie within the limit on the whole input.
            if (total_ - (end_ - at) > limits_.most_bytes) {
                stop_ = Stop::TooBig;
                return false;
            }
            line = std::string_view(buffer_.data() + begin_, at - begin_);
            begin_ = at + 1;
            last_line_ended_ = true;
            return true;
        }
        if (OverLimit()) return false;
        searched = end_ - begin_;  // offset after Fill moves the rest to the front
        if (!Fill()) break;
    }
    if (stop_ == Stop::ReadError || begin_ == end_) return false;
    if (OverLimit()) return false;
    line = std::string_view(buffer_.data() + begin_, end_ - begin_);
    begin_ = end_;
    last_line_ended_ = false;
    return true;
}

std::string LimitText(std::uint64_t bytes) {
    constexpr std::string_view kUnits[] = {"Bytes", "KB", "MB", "GB", "TB"};
    std::size_t unit = 0;
    while (unit + 1 < std::size(kUnits) && bytes >= 1024 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + " " + std::string(kUnits[unit]);
}

// Reads a descriptor in blocks; the descriptor stays the caller's.
class InputFile::Buffer : public std::streambuf {
public:
    explicit Buffer(int fd) : fd_(fd) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        for (;;) {
            const ssize_t n = ::read(fd_, block_, sizeof block_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw std::ios_base::failure("read");  // the stream sets badbit
            if (n == 0) return traits_type::eof();
            setg(block_, block_, block_ + n);
            return traits_type::to_int_type(*gptr());
        }
    }

private:
    int fd_;
    char block_[1 << 16];
};

void AwaitData(int fd, const std::string& what, int notice_after_ms) {
    pollfd watched{fd, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&watched, 1, notice_after_ms)) < 0 && errno == EINTR) {
    }
    if (ready != 0) return;  // data, the end, or an error the read will report
    std::fprintf(stderr, "%s: wartet auf Daten %s …\n", program_invocation_short_name, what.c_str());
    std::fflush(stderr);
    while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
    }
}

InputFile::InputFile(const std::string& path) {
    const std::string quoted = "'" + SafeEcho(path, kArgumentEchoLimit) + "'";
    struct stat info {};
    if (path == "-") {
        fd_ = STDIN_FILENO;
    } else {
        // O_NONBLOCK: opening a FIFO waits for no writer; it is cleared once the file is open.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) {
            throw InputOpenError(quoted + " kann nicht gelesen werden: " + std::strerror(errno));
        }
        owned_ = true;
        if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
            ::close(fd_);
            throw InputOpenError(quoted + " ist ein Verzeichnis, keine Datei");
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    if (::fstat(fd_, &info) == 0) regular_ = S_ISREG(info.st_mode);
    if (!regular_) AwaitData(fd_, path == "-" ? "von der Standardeingabe" : "aus " + quoted);
    buffer_ = std::make_unique<Buffer>(fd_);
    stream_ = std::make_unique<std::istream>(buffer_.get());
}

InputFile::~InputFile() {
    if (owned_) ::close(fd_);
}

}  // namespace tovelmark
