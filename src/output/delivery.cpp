/*
 * Sends a finished text to standard output or a file and turns the outcome into an exit status and
 * a message.
 */
#include "output/delivery.h"

#include <iostream>

#include "platform/cli_messages.h"

namespace tovelmark::output {

int Deliver(std::string_view prefix, const std::string& path, std::string_view text, Existing existing) {
    if (path == "-") return cli::WriteOut(prefix, text) ? 0 : 1;
    const std::optional<FileWriteFailure> failure = WriteWholeFile(path, text, existing);
    if (!failure) return 0;
    std::cerr << prefix << failure->message;
    // The hint hangs on the wording of the message: another ending there would drop it.
    if (failure->refused && existing == Existing::Refuse && failure->message.ends_with(" gibt es schon")) {
        std::cerr << " (--ueberschreiben ersetzt sie)";
    }
    std::cerr << '\n';
    return failure->refused ? 2 : 1;
}

}  // namespace tovelmark::output
