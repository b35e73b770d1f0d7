#include "LocaleRun.h"

#include <QProcess>
#include <QProcessEnvironment>

LocaleRunOutput RunInLocale(const QString &program, const QStringList &locale,
                            const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        env.remove(QLatin1String(name));
    for (const QString &setting : locale)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    LocaleRunOutput o;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        return o;
    }
    o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}
