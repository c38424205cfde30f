/*
 * Builds paths to the shipped files by joining a fixed relative path to the program's folder, and
 * answers the version and help switches straight from the raw argument list.
 */
#include "runtime/shipped_files.h"

#include "runtime/product_info.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstring>

namespace runtime {

QString shipped_dir(const QString& program_dir) {
    return QDir::cleanPath(QDir(program_dir).filePath(QString::fromUtf8(shipped_files_from_bin)));
}

QString shipped_dir() {
    // applicationDirPath() needs an existing QCoreApplication object, so a call made before there
    // is one uses the working folder instead.
    return shipped_dir(QCoreApplication::instance() != nullptr
                           ? QCoreApplication::applicationDirPath()
                           : QDir::currentPath());
}

QString shipped_file(const QString& relative) {
    return QDir(shipped_dir()).filePath(relative);
}

QString version_line(const char* program) {
    return QStringLiteral("%1 (%2) %3")
        .arg(QString::fromUtf8(program), QString::fromUtf8(product_name),
             QString::fromUtf8(product_version));
}

bool answer_version_or_help(int argc, char** argv, const char* program, const char* usage) {
    // Starts at 1 to skip the program name. The first switch found wins, so "--help --version"
    // prints the usage text alone.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", qPrintable(version_line(program)));
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
    }
    return false;
}

} // namespace runtime
