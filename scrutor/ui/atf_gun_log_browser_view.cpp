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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace scrutor::ui {
namespace {

// The widest row of the panels: first, middle and last name.
constexpr int value_columns = 3;

// A value is read whole, however long: the box asks for the width of the longest value its
// field holds, written as such values are (capitals and digits), and where the panel gives it
// less, or the value is longer still, it takes as many lines as the value needs rather than
// cutting it. Read-only, it keeps the text colours of an open box and is reached by Tab.
class ValueBox : public QPlainTextEdit {
public:
    ValueBox(int longest, QWidget* parent) : QPlainTextEdit(parent), longest_(longest) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setTabChangesFocus(true);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        document()->setDocumentMargin(margin);
        // Taller only where the value needs it: a row never stretches a box beyond its lines.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void show_value(const QString& text) {
        if (text != toPlainText()) {
            setPlainText(text);
            updateGeometry();
        }
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int room = width - 2 * (frameWidth() + margin);
        QTextLayout layout(toPlainText(), font());
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(wordWrapMode());
        layout.setTextOption(option);
        qreal high = 0;
        int lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(std::max(1, room));
            high += line.height();
            ++lines;
        }
        layout.endLayout();
        const int text_high = std::max(static_cast<int>(std::ceil(high)),
                                       std::max(1, lines) * fontMetrics().lineSpacing());
        return text_high + 2 * (frameWidth() + margin);
    }
    QSize sizeHint() const override {
        // A value longer than its field (the store keeps what it was given) asks for its own.
        const int text_wide = fontMetrics().horizontalAdvance(toPlainText());
        const int wide =
            std::max(static_cast<int>(std::ceil(longest_ * character_width())), text_wide) +
            2 * (frameWidth() + margin) + cursorWidth();
        return {wide, heightForWidth(wide)};
    }
    QSize minimumSizeHint() const override {
        // A few characters: narrower than that, a value would be read a letter a line. Its
        // height is what it needs at the width it is given (its height for that width).
        const int wide =
            std::min(sizeHint().width(), static_cast<int>(std::ceil(4 * character_width())) +
                                             2 * (frameWidth() + margin) + cursorWidth());
        return {wide, fontMetrics().lineSpacing() + 2 * (frameWidth() + margin)};
    }

private:
    static constexpr int margin = 2;
    qreal character_width() const {
        static const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        return fontMetrics().horizontalAdvance(sample) / qreal(sample.size());
    }
    int longest_;
};

// A read-only list shows its entry whole, with room beside it for the lock mark; it is never
// made narrower than that.
class ValueList : public runtime_ui::DropDown {
public:
    using DropDown::DropDown;
    QSize minimumSizeHint() const override {
        QStyleOptionComboBox o;
        initStyleOption(&o);
        const QFontMetrics fm = fontMetrics();
        const QSize text(fm.horizontalAdvance(currentText()) + lock_room, fm.height());
        return style()->sizeFromContents(QStyle::CT_ComboBox, &o, text, this);
    }

private:
    static constexpr int lock_room = 20;
};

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
    case ViewKind::text:
        w = new ValueBox(c.width, parent);
        break;
    case ViewKind::list: {
        auto* list = new ValueList(parent);
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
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
    case ViewKind::text:
        static_cast<ValueBox*>(w)->show_value(text);
        break;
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
    // The panels scroll where the window is too small for every value at its length; sideways
    // only where it is too narrow for the lists.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scr_panels"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* panels = new QWidget(scroll);
    panels->setObjectName(QStringLiteral("pnl_panels"));
    auto* body = new QHBoxLayout(panels);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(
        build_panel(ViewPanel::firearm, QStringLiteral("shp_firearm"), QStringLiteral("Firearm")),
        1);
    body->addLayout(right, 1);
    scroll->setWidget(panels);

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
    layout->addWidget(scroll, 1);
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
            // A box as high as its own lines, whatever its neighbour in the row needs.
            const int span = columns_of_row[c.row] == 1 ? value_columns : 1;
            grid->addWidget(w, c.row, c.column, 1, span,
                            c.kind == ViewKind::text ? Qt::AlignTop : Qt::Alignment());
        }
    }
    // The value columns share the panel by what their boxes ask for (a long name takes more of
    // the row than an empty one), not in equal thirds; the boxes take what is left over.
    // Height the panel has beyond its rows stays below them.
    grid->setRowStretch(columns_of_row.rbegin()->first + 1, 1);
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
    // Has to follow `activate`, because it copies the state the logic has just refreshed into the
    // widgets.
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
    // The view keeps a reference to `logic` and a pointer to `boxes`, so both are declared before
    // it and are destroyed after it.
    GunRecordView logic(db, data_dir, settings, row);
    runtime_ui::BoxDialogs boxes;
    AtfGunLogBrowserView view(logic, db, {&boxes, desktop_opener()}, caller);
    view.run(caller);
}

std::function<void(AdBrowser&, size_t, QWidget*)>
record_view_opener(store::Database& db, QString data_dir, AdSettings settings) {
    // `db` is held by reference and must outlive the returned function; the folder and the
    // settings are its own copies. The row is looked up at the call, so it reflects the book at
    // that moment, and `rec` must be a valid index then.
    return [&db, data_dir = std::move(data_dir),
            settings = std::move(settings)](AdBrowser& browser, size_t rec, QWidget* caller) {
        open_record_view(db, data_dir, settings, browser.book().row(rec), caller);
    };
}

} // namespace scrutor::ui
