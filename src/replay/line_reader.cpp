#include "replay/line_reader.h"

#include <algorithm>
#include <cstring>

namespace tovelmark::replay {

namespace {

constexpr std::size_t kBlock = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

LineReader::LineReader(std::istream& in) : in_(in) {}

// Moves the unread rest to the front and appends one block; false when nothing more came.
bool LineReader::Fill() {
    if (eof_ || failed_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() < end_ + kBlock) {
        // A long line grows the buffer in doubling steps, not a block at a time.
        if (buffer_.capacity() < end_ + kBlock) buffer_.reserve(std::max(end_ + kBlock, 2 * buffer_.capacity()));
        buffer_.resize(end_ + kBlock);
    }
    in_.read(buffer_.data() + end_, static_cast<std::streamsize>(kBlock));
    const auto got = static_cast<std::size_t>(in_.gcount());
    end_ += got;
    if (in_.bad()) {
        failed_ = true;
    } else if (!in_) {
        eof_ = true;
    }
    return got > 0;
}

bool LineReader::Prime() {
    if (!primed_) {
        primed_ = true;
        // The mark may arrive split over reads of a pipe: read until three bytes or the end.
        while (end_ < kByteOrderMark.size() && Fill()) {
        }
        if (Pending().starts_with(kByteOrderMark)) begin_ += kByteOrderMark.size();
    }
    return !failed_;
}

bool LineReader::Next(std::string_view& line) {
    Prime();
    std::size_t searched = begin_;
    for (;;) {
        const char* start = buffer_.data() + searched;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - searched));
        if (newline) {
            const auto at = static_cast<std::size_t>(newline - buffer_.data());
            line = std::string_view(buffer_.data() + begin_, at - begin_);
            begin_ = at + 1;
            return !failed_;
        }
        searched = end_ - begin_;  // offset after Fill moves the rest to the front
        if (!Fill()) break;
    }
    if (failed_ || begin_ == end_) return false;
    line = std::string_view(buffer_.data() + begin_, end_ - begin_);
    begin_ = end_;
    return true;
}

}  // namespace tovelmark::replay
