#include "scrutor/ui/atf_gun_log_browser_view.h"

#include "runtime/ui/boxes.h"
#include "runtime/ui/drop_down.h"
#include "runtime/ui/literal_text.h"
#include "scrutor/ui/gun_log_editor_edit_browse.h"
#include "scrutor/ui/gun_log_editor_edit_history.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace scrutor::ui {
namespace {

// The widest row of the panels: first, middle and last name.
constexpr int value_columns = 3;

QWidget* make_widget(const ViewControl& c, QWidget* parent) {
    QWidget* w = nullptr;
    switch (c.kind) {
    case ViewKind::heading: {
        auto* label = new QLabel(parent);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        w = label;
        break;
    }
    case ViewKind::caption:
    case ViewKind::flag:
    case ViewKind::status:
        w = new QLabel(parent);
        break;
    case ViewKind::text: {
        auto* box = new QLineEdit(parent);
        box->setReadOnly(true);
        w = box;
        break;
    }
    case ViewKind::list: {
        auto* list = new runtime_ui::DropDown(parent);
        list->addItems(GunRecordView::list_items(c.name));
        w = list;
        break;
    }
    case ViewKind::block: {
        auto* block = new QPlainTextEdit(parent);
        block->setReadOnly(true);
        w = block;
        break;
    }
    case ViewKind::button:
        w = new QPushButton(parent);
        break;
    }
    w->setObjectName(c.name);
    return w;
}

// What a screen reader hears for a value box of the view: its group and its row's caption
// ("Acquisition, C/S/Zip"), and which part of the row it holds where the row has several
// ("Disposition, Name, middle"). The caption of a box's own (State beside Issuer) wins.
QString spoken_name(const ViewControl& box, const std::vector<ViewControl>& all) {
    static const std::pair<const char*, const char*> parts[] = {
        {"first", "first"},       {"mid", "middle"},    {"last", "last"},
        {"nev", "never expires"}, {"origtype", "type"}, {"tavix_id_type", "from the Tavix form"}};
    const QString group = box.panel == ViewPanel::firearm       ? QStringLiteral("Firearm")
                          : box.panel == ViewPanel::acquisition ? QStringLiteral("Acquisition")
                                                                : QStringLiteral("Disposition");
    if (box.kind == ViewKind::block) {
        return group + QStringLiteral(", details");
    }
    const QString own = box.name.mid(4); // past "txt_" or "cmb_"
    QString caption;
    int boxes_in_row = 0;
    for (const ViewControl& c : all) {
        if (c.panel != box.panel || c.row != box.row) {
            continue;
        }
        if (c.kind == ViewKind::caption) {
            if (caption.isEmpty() || c.name.mid(4) == own) {
                caption = c.text.trimmed();
            }
        } else if (c.kind == ViewKind::text || c.kind == ViewKind::list) {
            ++boxes_in_row;
        }
    }
    QString name = caption.isEmpty() ? group : group + QStringLiteral(", ") + caption;
    if (boxes_in_row > 1) {
        for (const auto& [suffix, part] : parts) {
            if (own.endsWith(QLatin1String(suffix))) {
                name += QStringLiteral(", ") + QLatin1String(part);
                break;
            }
        }
    }
    return name;
}

void set_widget_text(QWidget* w, ViewKind kind, const QString& text) {
    switch (kind) {
    case ViewKind::heading:
    case ViewKind::caption:
    case ViewKind::flag:
    case ViewKind::status:
        static_cast<QLabel*>(w)->setText(text);
        break;
    case ViewKind::text: {
        auto* box = static_cast<QLineEdit*>(w);
        box->setText(text);
        box->setCursorPosition(0);
        // A value is read whole ("TRI-STATE WHOLESALE" in a third of a row): the box is at
        // least as wide as its value, within reason; the tooltip holds a longer one.
        const int needed = box->fontMetrics().horizontalAdvance(text) + 16;
        box->setMinimumWidth(std::min(needed, 340));
        box->setToolTip(needed > 340 ? text : QString());
        break;
    }
    case ViewKind::list: {
        auto* list = static_cast<QComboBox*>(w);
        // A stored text the list does not hold is still shown as it is.
        int at = list->findText(text, Qt::MatchFixedString);
        if (at < 0) {
            list->addItem(text);
            at = list->count() - 1;
        }
        list->setCurrentIndex(at);
        break;
    }
    case ViewKind::block:
        static_cast<QPlainTextEdit*>(w)->setPlainText(text);
        break;
    case ViewKind::button:
        static_cast<QPushButton*>(w)->setText(runtime_ui::literal(text));
        break;
    }
}

} // namespace

AtfGunLogBrowserView::AtfGunLogBrowserView(GunRecordView& logic, store::Database& db,
                                           RecordViewServices services, QWidget* parent)
    : RecordWindow(record_view_name, record_view_caption, QSize(1000, 660), parent), logic_(logic),
      db_(db), services_(std::move(services)) {
    auto* right = new QVBoxLayout;
    right->addWidget(build_panel(ViewPanel::acquisition, QStringLiteral("shp_acquisition"), {}));
    right->addWidget(build_panel(ViewPanel::disposition, QStringLiteral("shp_disposition"), {}));
    right->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(
        build_panel(ViewPanel::firearm, QStringLiteral("shp_firearm"), QStringLiteral("Firearm")),
        1);
    body->addLayout(right, 1);

    auto* buttons = new QHBoxLayout;
    for (const ViewControl& c : logic_.set_controls()) {
        if (c.panel != ViewPanel::buttons) {
            continue;
        }
        QWidget* w = make_widget(c, this);
        widgets_[c.name] = w;
        buttons->addWidget(w);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    auto button = [this](const char* name) {
        return static_cast<QPushButton*>(widgets_.at(QString::fromLatin1(name)));
    };
    connect(button("cmd_exit"), &QPushButton::clicked, this, &QDialog::accept);
    connect(button("cmd_edit_history"), &QPushButton::clicked, this,
            &AtfGunLogBrowserView::open_edit_history);
    connect(button("cmd_nics_checks"), &QPushButton::clicked, this,
            &AtfGunLogBrowserView::open_nics_checks);
    connect(button("cmd_open_tavix"), &QPushButton::clicked, this, [this] {
        RecordViewServices s = services_;
        runtime_ui::BoxDialogs boxes(this);
        if (s.dialogs == nullptr) {
            s.dialogs = &boxes;
        }
        logic_.open_tavix(s);
    });
    connect(button("cmd_open_3310"), &QPushButton::clicked, this,
            [this] { logic_.open_3310(services_); });
    apply_controls();
}

QWidget* AtfGunLogBrowserView::build_panel(ViewPanel panel, const QString& name,
                                           const QString& title) {
    auto* box = new QGroupBox(runtime_ui::literal(title), this);
    box->setObjectName(name);
    auto* grid = new QGridLayout(box);
    // Which value columns each row fills, so that a row's only box spans the whole width.
    std::map<int, int> columns_of_row;
    for (const ViewControl& c : logic_.set_controls()) {
        if (c.panel == panel) {
            columns_of_row[c.row] = std::max(columns_of_row[c.row], c.column);
        }
    }
    for (const ViewControl& c : logic_.set_controls()) {
        if (c.panel != panel) {
            continue;
        }
        QWidget* w = make_widget(c, box);
        widgets_[c.name] = w;
        if (c.kind == ViewKind::text || c.kind == ViewKind::list || c.kind == ViewKind::block) {
            w->setAccessibleName(spoken_name(c, logic_.set_controls()));
        }
        const bool whole_line = c.kind == ViewKind::heading || c.kind == ViewKind::flag ||
                                c.kind == ViewKind::status || c.kind == ViewKind::block;
        if (whole_line) {
            grid->addWidget(w, c.row, 0, 1, value_columns + 1);
        } else if (c.column == 0) {
            grid->addWidget(w, c.row, 0);
        } else {
            const int span = columns_of_row[c.row] == 1 ? value_columns : 1;
            grid->addWidget(w, c.row, c.column, 1, span);
        }
    }
    for (int col = 1; col <= value_columns; ++col) {
        grid->setColumnStretch(col, 1);
    }
    return box;
}

void AtfGunLogBrowserView::apply_controls() {
    for (const ViewControl& c : logic_.set_controls()) {
        QWidget* w = widgets_.at(c.name);
        set_widget_text(w, c.kind, c.text);
        w->setEnabled(c.enabled);
        w->setVisible(c.visible);
    }
}

void AtfGunLogBrowserView::showEvent(QShowEvent* event) {
    // Every activation, also the return from a history window, refreshes the view.
    logic_.activate();
    apply_controls();
    RecordWindow::showEvent(event);
}

void AtfGunLogBrowserView::open_edit_history() {
    GunLogEditorEditHistory history(db_, logic_.item(), this);
    history.run(this);
}

void AtfGunLogBrowserView::open_nics_checks() {
    GunLogEditorEditBrowse checks(db_, logic_.item(), this);
    checks.run(this);
}

void open_record_view(store::Database& db, const QString& data_dir, const AdSettings& settings,
                      AdRow row, QWidget* caller) {
    GunRecordView logic(db, data_dir, settings, row);
    runtime_ui::BoxDialogs boxes;
    AtfGunLogBrowserView view(logic, db, {&boxes, desktop_opener()}, caller);
    view.run(caller);
}

std::function<void(AdBrowser&, size_t, QWidget*)>
record_view_opener(store::Database& db, QString data_dir, AdSettings settings) {
    return [&db, data_dir = std::move(data_dir),
            settings = std::move(settings)](AdBrowser& browser, size_t rec, QWidget* caller) {
        open_record_view(db, data_dir, settings, browser.book().row(rec), caller);
    };
}

} // namespace scrutor::ui
