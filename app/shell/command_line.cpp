#include "app/shell/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QObject>

namespace lumivid {

namespace {

struct LumividOptions {
    QCommandLineOption toggleRecording{
        QStringLiteral("toggle-recording"),
        QObject::tr("Start a recording in the running Lumivid, or stop the one it is making, then end. "
                    "Bind it to a key in your desktop's keyboard settings.")};
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}, QObject::tr("Show this help.")};
    QCommandLineOption version{QStringLiteral("version"), QObject::tr("Show the version.")};
};

// One parser for the parse and for the help, so the help lists what is parsed.
void describe(QCommandLineParser& parser, const LumividOptions& options) {
    parser.setApplicationDescription(QObject::tr("Lumivid records your screen and turns it into a demo video."));
    // "-platform xcb" is one of Qt's options, not seven letters of ours.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(options.toggleRecording);
    parser.addOption(options.help);
    parser.addOption(options.version);
}

}  // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    const LumividOptions options;
    describe(parser, options);
    const bool understood = parser.parse(arguments);
    if (parser.isSet(options.toggleRecording)) {
        if (!understood) return {Request::mistake, parser.errorText()};
        if (!parser.positionalArguments().isEmpty())
            return {Request::mistake,
                    QObject::tr("--toggle-recording takes nothing more: %1")
                        .arg(parser.positionalArguments().join(QLatin1Char(' ')))};
        return {Request::toggleRecording, {}};
    }
    // Anything the parser does not know is left to the application object, as before.
    if (understood && parser.isSet(options.help)) return {Request::help, {}};
    if (understood && parser.isSet(options.version)) return {Request::version, {}};
    return {};
}

QString CommandLine::helpText() {
    QCommandLineParser parser;
    const LumividOptions options;
    describe(parser, options);
    return parser.helpText();
}

QStringList CommandLine::argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace lumivid
