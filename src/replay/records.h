#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "app/table_app.h"

namespace tovelmark::replay {

// What one action line did, for the writers.
struct Step {
    std::int64_t line = 0;                  // 1-based; 0 for start-up
    std::optional<std::string_view> input;  // the line as read, valid during Record; none for start-up
    std::optional<std::string> error;       // the message box text the action raised
    bool coup = false;                      // a coup ran to its end
    bool without_coup = false;              // an entry that ran no coup (no number 0 to 36, or an error)
};

// Receives the start-up, every action line and the end of the replay.
class Writer {
public:
    virtual ~Writer() = default;
    virtual void Record(const Step& step, const TableApp& app) = 0;
    // The end of the input; `lines_without_coup` counts the steps marked without_coup.
    virtual void Finish(const TableApp& app, std::int64_t lines_without_coup) = 0;
};

// A writer that collects its text and writes it out in large pieces, and whatever is left when it
// goes.
class BufferedWriter : public Writer {
public:
    ~BufferedWriter() override { Flush(); }

protected:
    explicit BufferedWriter(std::ostream& out, std::string start = {}) : buffer_(std::move(start)), out_(out) {}
    void Flush() {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }
    void FlushIfFull() {
        if (buffer_.size() >= kFlushSize) Flush();
    }

    std::string buffer_;

private:
    static constexpr std::size_t kFlushSize = 1 << 16;

    std::ostream& out_;
};

// JSON Lines: one object per record with the state, the shown labels and colours, the visible
// grid cells, Edit1, the focus and the stay-on-top state. Invalid UTF-8 in an input is replaced.
class TraceWriter : public Writer {
public:
    explicit TraceWriter(std::ostream& out);
    ~TraceWriter() override;
    void Record(const Step& step, const TableApp& app) override;
    void Finish(const TableApp&, std::int64_t) override {}

private:
    struct Document;

    std::ostream& out_;
    std::unique_ptr<Document> document_;
};

// For a player: a row per coup in the window's terms and a summary; messages are the caller's.
class TableWriter : public BufferedWriter {
public:
    explicit TableWriter(std::ostream& out);
    void Record(const Step& step, const TableApp& app) override;
    void Finish(const TableApp& app, std::int64_t lines_without_coup) override;

private:
    std::int64_t coups_ = 0;
};

}  // namespace tovelmark::replay
