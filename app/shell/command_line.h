#pragma once

#include <QString>
#include <QStringList>

namespace lumivid {

// What the command line asks of this start. An ordinary start takes no options of ours; Qt's
// own (-platform, -style, ...) are the application object's and pass through as they always did.
struct CommandLine {
    enum class Request {
        start,            // the application, as always
        toggleRecording,  // --toggle-recording: ask the running instance, then end
        help,             // --help
        version,          // --version
        mistake,          // --toggle-recording with something it cannot go with
    };
    Request request = Request::start;
    QString mistake;  // what is wrong, in the parser's words

    bool operator==(const CommandLine&) const = default;

    static CommandLine parse(const QStringList& arguments);
    // The text --help prints; names the program as the application object knows it.
    static QString helpText();
    // argv as Qt reads it.
    static QStringList argumentsOf(int argc, char** argv);
};

}  // namespace lumivid
