// Writes the name it was started by, its arguments and working directory as JSON to the file named
// by KORAL_RECORD_ARGS_OUT, so that tests can see exactly what a started program got.
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

int main(int argc, char** argv)
{
    QJsonArray args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    QJsonObject record{{QStringLiteral("program"), QString::fromLocal8Bit(argv[0])},
                       {QStringLiteral("args"), args},
                       {QStringLiteral("cwd"), QDir::currentPath()}};
    QSaveFile out(qEnvironmentVariable("KORAL_RECORD_ARGS_OUT"));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(QJsonDocument(record).toJson());
    return out.commit() ? 0 : 1;
}
