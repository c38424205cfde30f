#include "runtime/form_texts.h"

#include "runtime/shipped_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <toml++/toml.h>

namespace runtime {

namespace {

const QString file_name = QStringLiteral("form4473.toml");

void set_error(QString* error, const QString& text) {
    if (error != nullptr) {
        *error = text;
    }
}

} // namespace

std::optional<FormTexts> FormTexts::load(const QString& path, QString* error) {
    toml::table doc;
    try {
        doc = toml::parse_file(QFile::encodeName(path).toStdString());
    } catch (const toml::parse_error& e) {
        set_error(error, QStringLiteral("%1, line %2: %3")
                             .arg(path)
                             .arg(e.source().begin.line)
                             .arg(QString::fromUtf8(e.description().data(),
                                                    qsizetype(e.description().size()))));
        return std::nullopt;
    }
    FormTexts texts;
    texts.edition_ = QString::fromStdString(doc["edition"].value_or(std::string()));
    const toml::table* blocks = doc["texts"].as_table();
    if (blocks == nullptr) {
        set_error(error, QStringLiteral("%1: no [texts] blocks").arg(path));
        return std::nullopt;
    }
    for (const auto& [key, node] : *blocks) {
        const QString name = QString::fromUtf8(key.str().data(), qsizetype(key.str().size()));
        const toml::table* block = node.as_table();
        const std::optional<std::string> text =
            block ? (*block)["text"].value<std::string>() : std::nullopt;
        const std::optional<bool> verified =
            block ? (*block)["verified"].value<bool>() : std::nullopt;
        if (!text || !verified) {
            set_error(error, QStringLiteral("%1, line %2: texts.%3 needs a text and verified")
                                 .arg(path)
                                 .arg(node.source().begin.line)
                                 .arg(name));
            return std::nullopt;
        }
        texts.blocks_.insert(name, Block{QString::fromStdString(*text).trimmed(), *verified});
    }
    QStringList missing;
    for (const char* key : form_text_keys) {
        if (texts.text(QString::fromLatin1(key)).isEmpty()) {
            missing << QString::fromLatin1(key);
        }
    }
    if (!missing.isEmpty()) {
        set_error(error, QStringLiteral("%1: missing or empty: %2").arg(path, missing.join(u", ")));
        return std::nullopt;
    }
    return texts;
}

QString FormTexts::find_file() {
    const QString path = runtime::shipped_file(QStringLiteral("data/") + file_name);
    return QFileInfo(path).isFile() ? path : QString();
}

QString FormTexts::text(const QString& key) const {
    return blocks_.value(key).text;
}

bool FormTexts::verified(const QString& key) const {
    return blocks_.value(key).verified;
}

QStringList FormTexts::keys() const {
    QStringList k = blocks_.keys();
    k.sort();
    return k;
}

} // namespace runtime
