#pragma once
// The four pages of question 21: each question a label with its Yes / No boxes (21.a also
// "No Response Required") in columns of their own, a red asterisk on the required ones and a
// help icon where it has one, in the page grid's leading columns. The wording is the federal
// form's, from the form texts file.

#include "store/record.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QTableView;

namespace tavix::ui {

class FirearmsModel;
class FormGrid;

// Looks up one block of the federal form's wording by key.
using TextOf = std::function<QString(const QString& key)>;

struct QuestionSpec {
    QString id; // "21a", "21m1": the boxes are chk_<id>_y, chk_<id>_n (and chk_21a_nrr)
    bool required = true;
    bool has_help = true; // help icon help_<id>
    bool no_response = false;
    QString label_name; // named question label (21.m.1 and 21.m.2), else empty
    QString note_name;  // named note label, else empty
};

// A page of question 21. The boxes are plain check boxes named by the naming rule; the page
// binds nothing itself (the main screen's binder does) and emits help requests.
class QuestionPage : public QWidget {
    Q_OBJECT
public:
    QuestionPage(const QString& page_name, QWidget* parent = nullptr);
    ~QuestionPage() override;

Q_SIGNALS:
    void help_requested(const QString& topic);

protected:
    // What the page shows above its questions, in the order they are added.
    void add_wide(QWidget* w);
    void add_across(QWidget* w);
    void add_warning(const QString& text, const QString& name);
    void add_questions(const std::vector<QuestionSpec>& questions, const TextOf& text_of);
    QWidget* body() const;

private:
    void add_question(const QuestionSpec& q, const TextOf& text_of);
    std::unique_ptr<FormGrid> form_;
};

// "21A": the firearms grid again, the actual-buyer warning and its exception, question 21.a.
class Page21A : public QuestionPage {
public:
    Page21A(FirearmsModel* firearms, const TextOf& text_of, QWidget* parent = nullptr);
    QTableView* grid() const { return grid_; }

private:
    QTableView* grid_ = nullptr;
};

class Page21BE : public QuestionPage {
public:
    explicit Page21BE(const TextOf& text_of, QWidget* parent = nullptr);
};

// "21F-21J", with the marijuana warning.
class Page21FJ : public QuestionPage {
public:
    explicit Page21FJ(const TextOf& text_of, QWidget* parent = nullptr);
};

// "21K-21N", with the named 21.m.1 / 21.m.2 labels and notes.
class Page21KN : public QuestionPage {
public:
    explicit Page21KN(const TextOf& text_of, QWidget* parent = nullptr);
};

// A read-only firearms grid (page 1-8 and page 21A): whole-row highlight, vertical scrolling.
QTableView* make_firearms_grid(FirearmsModel* model, const QString& name, QWidget* parent);

} // namespace tavix::ui
