/*
 * Turns the option strings of a sweep into the value lists of a Grid, numbers the combinations of
 * those values as runs, and divides the work among shards. The Parse functions for lists cut their
 * text with Items, read entry after entry and throw InputError at the first bad one, so a caller
 * gets a complete, non-empty list or an exception. Grid::At decodes a run number into Settings on
 * demand, so the combinations are not stored. SplitWork gives a part its range of runs or pairs,
 * which FirstReplicate and LastReplicate narrow to one run.
 */
#include "backtest/grid.h"
#include "platform/safe_echo.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <sstream>

#include "platform/cli_messages.h"
#include "platform/line_input.h"

namespace tovelmark::backtest {

namespace {

// Splits at commas and keeps order and duplicates. The items are views into `list`, so its text
// must outlive them. A successful return holds at least one item, and no item is empty.
std::vector<std::string_view> Items(std::string_view option, std::string_view list) {
    std::vector<std::string_view> items;
    if (list.empty()) throw InputError(std::string(option) + ": leere Liste, das Raster hätte keinen Lauf");
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        // npos as the length takes the rest of the text. After a trailing comma, as in "2,", start
        // equals the size; substr allows that and yields an empty item, which is refused below.
        const std::string_view item = list.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (item.empty())
            throw InputError(std::string(option) + ": leerer Eintrag in '" + SafeEcho(list, kArgumentEchoLimit) + "'");
        items.push_back(item);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

// Accepts the full 32-bit range, negatives included; narrower limits for a particular option are
// not applied here.
std::int32_t Value(std::string_view option, std::string_view text) {
    const cli::IntegerReading value =
        cli::ReadInteger(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (!value.value) throw InputError(std::string(option) + ": " + value.problem);
    return static_cast<std::int32_t>(*value.value);
}

// Limits the values of a single range, and the running total where a parser checks it, so a short
// argument cannot expand into an enormous list.
constexpr std::size_t kMaxListLength = 1'000'000;

// Appends one value, or the values of a range A..B or A..B:S. B is included only if the steps hit
// it: "30..36:2" gives 30, 32, 34, 36, but "1..6:2" gives 1, 3, 5.
void AppendRange(std::string_view option, std::string_view item, std::vector<std::int32_t>& out) {
    const std::size_t dots = item.find("..");
    if (dots == std::string_view::npos) {
        out.push_back(Value(option, item));
        return;
    }
    std::string_view to = item.substr(dots + 2);
    // 64 bits, like the bounds below: `until - from` can exceed 32 bits, and in a range ending at
    // the 32-bit maximum `v += step` has to pass that maximum for the loop to end.
    std::int64_t step = 1;
    if (const std::size_t colon = to.find(':'); colon != std::string_view::npos) {
        step = Value(option, to.substr(colon + 1));
        to = to.substr(0, colon);
        if (step < 1)
            throw InputError(std::string(option) + ": Schrittweite in '" + SafeEcho(item, kArgumentEchoLimit) +
                             "' unter 1");
    }
    const std::int64_t from = Value(option, item.substr(0, dots));
    const std::int64_t until = Value(option, to);
    if (from > until) {
        throw InputError(std::string(option) + ": Bereich '" + SafeEcho(item, kArgumentEchoLimit) +
                         "' steht verkehrt herum");
    }
    // The range holds (until - from) / step + 1 values, hence >=: "1..1000000" gives 999,999 here
    // and passes with exactly a million values, "0..1000000" is refused. Checking before the loop
    // means that nothing is appended for a refused range.
    if (static_cast<std::uint64_t>((until - from) / step) >= kMaxListLength) {
        throw InputError(std::string(option) + ": Bereich '" + SafeEcho(item, kArgumentEchoLimit) + "' ist zu groß");
    }
    for (std::int64_t v = from; v <= until; v += step) out.push_back(static_cast<std::int32_t>(v));
}

// 37 numbers take a few hundred bytes; these limits refuse a device or an endless word at once.
constexpr InputLimits kExpectedTableLimits{64 * 1024, 1024 * 1024};

ExpectedTable ReadExpectedTable(const std::string& path) {
    // Built in steps: GCC 12 warns falsely (-Wrestrict) about a literal put before a temporary.
    std::string quoted = "'";
    quoted += SafeEcho(path, kArgumentEchoLimit);
    quoted += '\'';
    // The optional lets the file be opened inside the try block and still live on after it, while
    // LineInput reads from its stream.
    std::optional<InputFile> file;
    try {
        file.emplace(path);
    } catch (const InputOpenError& e) {
        throw InputError("--erwartung: " + std::string(e.what()));
    }
    LineInput input(file->stream(), kExpectedTableLimits);
    ExpectedTable table{path, {}};
    std::size_t count = 0;
    std::string_view line;
    for (std::uint64_t number = 1; input.Next(line); ++number) {
        std::istringstream words{std::string(line)};
        // Words are counted across lines, so line breaks carry no meaning. Numbers beyond the
        // table's size are still checked and counted but not stored, which lets the final message
        // tell how many there were.
        for (std::string word; words >> word; ++count) {
            const cli::IntegerReading value = cli::ReadInteger(word, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max(), kEchoLimit);
            if (!value.value) throw InputError("--erwartung: " + quoted + ": " + value.problem);
            if (count < table.counts.size()) table.counts[count] = static_cast<std::int32_t>(*value.value);
        }
        // Gives up on a file with far too many numbers instead of reading it to its end. stopped()
        // is None at this point, so the switch lets it through and the count check reports it,
        // with the count reached so far.
        if (input.stopped() == LineInput::Stop::None && count > table.counts.size() + 1000) break;
    }
    // Comes before the count check: a read that ended early also leaves too few numbers, and the
    // message should name the cause rather than the wrong count.
    switch (input.stopped()) {
        case LineInput::Stop::None: break;
        case LineInput::Stop::ReadError: throw InputError("--erwartung: Lesefehler in " + quoted);
        case LineInput::Stop::LineTooLong:
            throw InputError("--erwartung: " + quoted + " hat eine Zeile über " +
                             LimitText(kExpectedTableLimits.longest_line));
        case LineInput::Stop::TooBig:
            throw InputError("--erwartung: " + quoted + " ist zu groß (über " +
                             LimitText(kExpectedTableLimits.most_bytes) + ")");
    }
    if (count != table.counts.size()) {
        throw InputError("--erwartung: '" + SafeEcho(path, kArgumentEchoLimit) + "' enthält " + std::to_string(count) +
                         " Zahlen, nicht 37");
    }
    return table;
}

}  // namespace

// One empty list makes the product 0. Then there is no valid index for At, which would divide by
// zero; the Parse functions do not return empty lists.
std::uint64_t Grid::size() const {
    return game_starts.size() * game_ends.size() * stops.size() * loss_limits.size() * gates.size() *
           placements.size() * expected.size() * sessions.size();
}

// Reads the index as a number with mixed radices, one digit per list. With 2 expected tables and 3
// placements, index 5 gives table 5 % 2 = 1, leaves 5 / 2 = 2, and gives placement 2 % 3 = 2; the
// other lists then use entry 0.
Settings Grid::At(std::uint64_t index) const {
    // Takes the lowest digit and shifts the index down, so each call depends on the calls before
    // it. Reordering the statements below renumbers the runs, and shards or result rows numbered
    // the old way would no longer match.
    const auto digit = [&index](std::size_t radix) {
        const auto d = static_cast<std::size_t>(index % radix);
        index /= radix;
        return d;
    };
    Settings s;
    // The pointer stays valid only while this grid lives and its `expected` vector is not changed.
    s.expected = &expected[digit(expected.size())];
    s.placement = placements[digit(placements.size())];
    s.gates = gates[digit(gates.size())];
    s.loss_limit = loss_limits[digit(loss_limits.size())];
    s.stop = stops[digit(stops.size())];
    s.game_end = game_ends[digit(game_ends.size())];
    s.game_start = game_starts[digit(game_starts.size())];
    s.session = sessions[digit(sessions.size())];
    s.grid_runs = size();
    return s;
}

std::vector<std::int32_t> ParseIntegers(std::string_view option, std::string_view list) {
    std::vector<std::int32_t> values;
    for (std::string_view item : Items(option, list)) {
        AppendRange(option, item, values);
        // Checked after each item, so that many ranges, each within the limit, cannot add up
        // without bound. The list can briefly exceed the limit by one range before this throws.
        if (values.size() > kMaxListLength) throw InputError(std::string(option) + ": zu viele Werte");
    }
    return values;
}

namespace {

std::vector<std::optional<std::int32_t>> ParseValuesOrOff(std::string_view option, std::string_view list) {
    std::vector<std::optional<std::int32_t>> values;
    for (std::string_view item : Items(option, list)) {
        if (item == "aus") {
            // An empty optional stands for "aus", so no integer has to be reserved for it and 0 or
            // a negative number remains an ordinary value.
            values.emplace_back();
            continue;
        }
        // AppendRange fills plain integers; the temporary list lets insert convert them to
        // optionals.
        std::vector<std::int32_t> range;
        AppendRange(option, item, range);
        values.insert(values.end(), range.begin(), range.end());
        if (values.size() > kMaxListLength) throw InputError(std::string(option) + ": zu viele Werte");
    }
    return values;
}

}  // namespace

std::vector<std::optional<std::int32_t>> ParseStops(std::string_view list) { return ParseValuesOrOff("--stop", list); }

std::vector<std::optional<std::int32_t>> ParseLossLimits(std::string_view list) {
    return ParseValuesOrOff("--verlustgrenze", list);
}

// Yields one bit set per item: "gleich+kleiner" gives kGateEqual | kGateLess. A word repeated
// within an item changes nothing, but repeated subsets stay separate entries: "alle,gleich" gives
// nine.
std::vector<unsigned> ParseGates(std::string_view list) {
    std::vector<unsigned> subsets;
    for (std::string_view item : Items("--vergleich", list)) {
        if (item == "alle") {
            // Counting from 0 to 7 yields the eight subsets only as long as the three gate flags
            // are the three lowest bits.
            for (unsigned g = 0; g < 8; ++g) subsets.push_back(g);
            continue;
        }
        if (item == "keiner") {
            subsets.push_back(0);
            continue;
        }
        // "alle" and "keiner" count only as a whole item. Joined with "+" they reach this loop and
        // are refused, as is the empty word in "gleich+".
        unsigned gates = 0;
        for (std::size_t start = 0;;) {
            const std::size_t plus = item.find('+', start);
            const std::string_view word = item.substr(start, plus == std::string_view::npos ? plus : plus - start);
            if (word == "gleich") {
                gates |= kGateEqual;
            } else if (word == "größer" || word == "groesser") {
                gates |= kGateGreater;
            } else if (word == "kleiner") {
                gates |= kGateLess;
            } else {
                throw InputError("--vergleich: '" + std::string(word) +
                                 "' ist keiner von gleich, größer, kleiner, keiner, alle");
            }
            if (plus == std::string_view::npos) break;
            start = plus + 1;
        }
        subsets.push_back(gates);
    }
    return subsets;
}

std::vector<SessionRule> ParseSessions(std::string_view list) {
    std::vector<SessionRule> sessions;
    for (std::string_view item : Items("--sitzung", list)) {
        if (item == "datei") {
            sessions.push_back({SessionRule::Kind::File, 0});
        } else if (item == "regel") {
            sessions.push_back({SessionRule::Kind::Rule, 0});
        } else {
            // Only single lengths are read here; ranges are not expanded as they are in
            // ParseIntegers. The 0 stored with the two named kinds is no length, since a length
            // starts at 1.
            const cli::IntegerReading value = cli::ReadInteger(item, 1, std::numeric_limits<std::int32_t>::max());
            if (!value.value) {
                throw InputError("--sitzung: " + value.problem + "; erlaubt: datei, regel oder eine Zahl von Coups");
            }
            sessions.push_back({SessionRule::Kind::Length, *value.value});
        }
        if (sessions.size() > kMaxListLength) throw InputError("--sitzung: zu viele Werte");
    }
    return sessions;
}

std::vector<Placement> ParsePlacements(std::string_view list) {
    std::vector<Placement> placements;
    for (std::string_view item : Items("--satz", list)) {
        if (item == "restanten") {
            placements.push_back(Placement::Sleepers);
        } else if (item == "favoriten") {
            placements.push_back(Placement::Favourites);
        } else if (item == "beide") {
            placements.push_back(Placement::Both);
        } else {
            throw InputError("--satz: '" + SafeEcho(item, kArgumentEchoLimit) +
                             "' ist keiner von restanten, favoriten, beide");
        }
    }
    return placements;
}

// The two keywords win over file names, so a file called "standard" needs a path such as
// "./standard". A name containing a comma cannot be given, because Items splits there.
std::vector<ExpectedTable> ParseExpectedTables(std::string_view list) {
    std::vector<ExpectedTable> tables;
    for (std::string_view item : Items("--erwartung", list)) {
        if (item == "standard") {
            tables.push_back(DefaultExpectedTable());
        } else if (item == "theorie") {
            tables.push_back(TheoreticalExpectedTable());
        } else {
            tables.push_back(ReadExpectedTable(std::string(item)));
        }
    }
    return tables;
}

Shard ParseShard(std::string_view text) {
    const std::size_t slash = text.find('/');
    // Returns 0 for anything but a complete unsigned number, which the range check below then
    // refuses. That covers signs, blanks, overflow and trailing text, so "2/3/4" fails on its
    // second half "3/4".
    const auto number = [](std::string_view digits) -> std::uint64_t {
        std::uint64_t value = 0;
        const char* end = digits.data() + digits.size();
        const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
        return ec == std::errc() && ptr == end && !digits.empty() ? value : 0;
    };
    Shard shard;
    if (slash != std::string_view::npos) {
        shard.part = number(text.substr(0, slash));
        shard.parts = number(text.substr(slash + 1));
    }
    // With at most 10^6 parts, the product total % parts * k in Shard::Bound stays at or below
    // 10^12, far from overflow.
    if (slash == std::string_view::npos || shard.part < 1 || shard.parts < 1 || shard.part > shard.parts ||
        shard.parts > 1'000'000) {
        throw InputError("--shard: '" + SafeEcho(text, kArgumentEchoLimit) + "' ist kein Teil K/N mit 1 ≤ K ≤ N");
    }
    return shard;
}

// With 3 runs of 4 replicates there are 12 pairs. Part 1 of 2 gets pairs [0, 6) and runs [0, 2),
// part 2 gets [6, 12) and runs [1, 3): both play run 1 and share its replicates.
ShardWork SplitWork(const Shard& shard, std::uint64_t runs, std::uint64_t replicates) {
    ShardWork work;
    if (replicates == 0) {
        work.first_run = shard.first(runs);
        work.last_run = shard.last(runs);
        return work;
    }
    // runs ≤ 10^9 and replicates ≤ 10^6 (the program's limits) keep the pairs' count far below 2^64.
    const std::uint64_t pairs = runs * replicates;
    work.first_pair = shard.first(pairs);
    work.last_pair = shard.last(pairs);
    work.first_run = work.first_pair / replicates;
    // (last_pair - 1) / replicates is the run of the last pair held. An empty part needs its own
    // case: with 1 pair and 2 parts, part 1 gets [0, 0), where last_pair - 1 would wrap around.
    work.last_run = work.first_pair == work.last_pair ? work.first_run : (work.last_pair - 1) / replicates + 1;
    return work;
}

// The part's first pair, or the run's own if that is later, counted from the run's start. In the
// example at SplitWork, part 2 starts run 1 at max(6, 4) - 4 = 2 and run 2 at max(6, 8) - 8 = 0.
std::uint64_t ShardWork::FirstReplicate(std::uint64_t run, std::uint64_t replicates) const {
    return std::max(first_pair, run * replicates) - run * replicates;
}

// Part 1 of that example ends run 1 at min(6, 8) - 4 = 2, just where part 2 begins. For a run
// outside the part's range the unsigned subtraction can wrap around.
std::uint64_t ShardWork::LastReplicate(std::uint64_t run, std::uint64_t replicates) const {
    return std::min(last_pair, (run + 1) * replicates) - run * replicates;
}

}  // namespace tovelmark::backtest
