// A program started by the tests in place of another: writes the folder it
// runs in to the file named by KORAL_TEST_WORKING_FOLDER_FILE, then ends.
#include <QDir>
#include <QFile>

int main()
{
    QFile out(qEnvironmentVariable("KORAL_TEST_WORKING_FOLDER_FILE"));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(QDir::currentPath().toUtf8());
    return 0;
}
