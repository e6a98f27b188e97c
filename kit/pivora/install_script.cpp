/*
 * Holds the shell script that swaps the installed folder and starts it detached. Every value is
 * passed as a positional argument, never spliced into the script text.
 */
#include "pivora/install_script.h"

#include <QProcess>

namespace pivora {

QString InstallScript::text() {
    // The old folder is deleted only after the new one is renamed in, and a failed second rename
    // moves it back. Polling every 0.1 s means 600 tries is a minute, and a PID of 0 skips the
    // wait. The staged folder's parent is removed whatever the outcome.
    return QStringLiteral(
        "PID=\"$1\" SRC=\"$2\" DEST=\"$3\" RELAUNCH=\"$4\" EXE=\"$5\" RESULT=\"$6\" TRIES=\"$7\"\n"
        "echo \"running $$\" >\"$RESULT\"\n"
        "n=0; while [ \"$PID\" -gt 0 ] && kill -0 \"$PID\" 2>/dev/null; do n=$((n+1)); if [ \"$n\" -ge \"$TRIES\" ]; "
        "then echo failed >\"$RESULT\"; exit 0; fi; sleep 0.1; done\n"
        "NEW=\"$DEST.pivora-new\" OLD=\"$DEST.pivora-old\" OUTCOME=failed; rm -rf \"$OLD\" \"$NEW\"\n"
        "if cp -a \"$SRC\" \"$NEW\" && mv -T \"$DEST\" \"$OLD\"; then\n"
        "  if mv -T \"$NEW\" \"$DEST\"; then OUTCOME=installed; rm -rf \"$OLD\"; else mv -T \"$OLD\" \"$DEST\"; fi\n"
        "fi\n"
        "rm -rf \"$NEW\" \"$(dirname \"$SRC\")\"; echo \"$OUTCOME\" >\"$RESULT\"\n"
        "if [ \"$RELAUNCH\" = 1 ]; then \"$DEST/$EXE\" </dev/null >/dev/null 2>&1 & fi\n"
        "exit 0\n");
}

bool InstallScript::launch(const QString& shell, const Arguments& arguments) {
    QProcess process;
    process.setProgram(shell);
    // With -c, the word after the script becomes $0. The seven values then land in $1 to $7, in
    // the order the script's first line reads them.
    process.setArguments({QStringLiteral("-c"), text(), QStringLiteral("pivora-update"),
                          QString::number(arguments.processId), arguments.source, arguments.destination,
                          arguments.relaunch ? QStringLiteral("1") : QStringLiteral("0"), arguments.executable,
                          arguments.resultFile, QString::number(arguments.waitTries)});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // startDetached lets the script outlive both this QProcess object and the calling process.
    return process.startDetached();
}

}  // namespace pivora
