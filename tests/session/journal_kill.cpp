// Kills a session at random moments and checks that its journal resumes to exactly what the
// killed process had acknowledged.
//
//   journal_kill [KILLS] [SEED]
//
// Each round forks a child that plays random user steps through a session journaled in a fresh
// folder and acknowledges every finished step on a pipe. The parent kills it with SIGKILL after
// a random delay, reads the journal back, plays it into a new session and compares that with a
// reference: the same random steps, as many as were acknowledged (or one more, when the kill
// came after the journal write and before the acknowledgement). Exit status 0 when every round
// matched; the last line counts kills, acknowledged actions, lost actions and torn lines.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "session/journal.h"
#include "session/session.h"
#include "support/random_user.h"
#include "support/table_print.h"

namespace {

using namespace tovelmark;

DateText Today() {
    return [] { return std::string("15.12.2026"); };
}

[[noreturn]] void Child(const std::filesystem::path& folder, std::uint32_t seed, int ack) {
    session::Session s(Today(), nullptr);
    s.SetJournalFactory([&folder](std::string_view pre) {
        return session::Journal::Create(folder, std::chrono::system_clock::now(), pre);
    });
    s.Activate();
    std::mt19937 rng(seed);
    for (std::uint32_t steps = 1;; ++steps) {
        testing::RandomUserStep(s, rng);
        if (::write(ack, &steps, sizeof steps) != sizeof steps) ::_exit(3);
    }
}

// A fresh window with the actions applied one after the other.
std::string ReplayPrint(const std::vector<session::Action>& actions) {
    TableApp app(Today(), nullptr);
    app.Activate();
    for (const session::Action& a : actions) session::Apply(app, a);
    return testing::TablePrint(app);
}

// The session after `steps` random steps, without a journal.
std::unique_ptr<session::Session> Reference(std::uint32_t seed, std::uint32_t steps) {
    auto s = std::make_unique<session::Session>(Today(), nullptr);
    s->Activate();
    std::mt19937 rng(seed);
    for (std::uint32_t i = 0; i < steps; ++i) testing::RandomUserStep(*s, rng);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const long kills = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 50;
    const std::uint32_t seed = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 20261215u;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tovelmark-kill-" + std::to_string(::getpid()));
    std::mt19937 timing(seed);
    long long acknowledged = 0;
    long long lost = 0;
    long torn = 0;
    long failures = 0;

    for (long round = 0; round < kills; ++round) {
        const std::filesystem::path folder = root / std::to_string(round);
        const std::uint32_t child_seed = seed + static_cast<std::uint32_t>(round);
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0) return 2;
        const pid_t pid = ::fork();
        if (pid < 0) return 2;
        if (pid == 0) {
            ::close(pipe_ends[0]);
            Child(folder, child_seed, pipe_ends[1]);
        }
        ::close(pipe_ends[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(timing)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        std::uint32_t steps = 0;
        std::uint32_t value = 0;
        while (::read(pipe_ends[0], &value, sizeof value) == sizeof value) steps = value;
        ::close(pipe_ends[0]);

        const auto journal = session::NewestJournal(folder);
        session::Session resumed(Today(), nullptr);
        resumed.Activate();
        session::JournalFile file;
        if (journal) {
            file = session::ReadJournal(*journal, resumed.app().window());
            resumed.Load(file.actions);
        }
        torn += file.torn_line_dropped ? 1 : 0;

        const auto acked = Reference(child_seed, steps);
        const auto next = Reference(child_seed, steps + 1);  // written, not yet acknowledged
        acknowledged += static_cast<long long>(acked->actions().size());
        const session::Session* reference = file.actions == next->actions() ? next.get() : acked.get();
        const bool same = file.actions == reference->actions() &&
                          testing::TablePrint(resumed.app()) == ReplayPrint(reference->actions());
        if (!same || file.damage) {
            ++failures;
            if (file.actions.size() < acked->actions().size()) {
                lost += static_cast<long long>(acked->actions().size() - file.actions.size());
            }
            std::cerr << "Runde " << round << ": " << steps << " Schritte bestätigt, Protokoll mit "
                      << file.actions.size() << " Aktionen, erwartet " << acked->actions().size()
                      << (file.damage ? ", beschädigt: " + *file.damage : std::string()) << '\n';
        }
        std::filesystem::remove_all(folder);
    }
    std::filesystem::remove_all(root);
    std::cout << "kills: " << kills << "  acknowledged actions: " << acknowledged << "  lost: " << lost
              << "  torn lines dropped: " << torn << "  failed rounds: " << failures << '\n';
    return failures == 0 ? 0 : 1;
}
