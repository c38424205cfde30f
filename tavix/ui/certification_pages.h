#pragma once
// The Certify page (Section B certification, the helped question, witnesses and the customer's
// signature, with the first missing answer and a button that leads to it) and the Recertify page
// (Section D). The pages show; the main screen's logic decides and saves.

#include "tavix/ui/question_pages.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tavix::ui {

class NavButton;
class PageHost;

class CertifyPage : public QWidget {
    Q_OBJECT
public:
    CertifyPage(PageHost& host, const TextOf& text_of, QWidget* parent = nullptr);

    // The error line's text follows every refresh; whether the line and its button show is the
    // enabling rules' (applied by name).
    void set_error_text(const QString& cert_error);
    // The stored pictures, re-read from their files; an empty path hides a picture.
    void set_images(const QString& customer, const QString& witness1, const QString& witness2);
    NavButton* go_to_error_button() const { return go_to_; }

Q_SIGNALS:
    void go_to_error();
    void signature_requested(const QString& kind); // "ec", "e1", "e2"

private:
    QLabel* error_ = nullptr;
    QLabel* complete_ = nullptr;
    bool showed_complete_ = false;
    NavButton* go_to_ = nullptr;
    QLabel* images_[3] = {nullptr, nullptr, nullptr};
    QLabel* captions_[3] = {nullptr, nullptr, nullptr};
};

class RecertifyPage : public QWidget {
    Q_OBJECT
public:
    RecertifyPage(PageHost& host, const TextOf& text_of, QWidget* parent = nullptr);
    void set_image(const QString& recertification);

Q_SIGNALS:
    void fill_in_today();
    void clear_date();
    void signature_requested(const QString& kind); // "er"

private:
    QLabel* image_ = nullptr;
};

// Shows a signature picture from its file (read afresh), or hides the label when there is none.
void show_signature(QLabel* label, const QString& path);

} // namespace tavix::ui
