#include "tavix/ui/station_screen.h"

#include "runtime/ui/boxes.h"
#include "tavix/form_logic.h"
#include "tavix/page_rules.h"
#include "tavix/postal_lookup.h"
#include "tavix/ui/certification_pages.h"
#include "tavix/ui/field_binder.h"
#include "tavix/ui/firearms_model.h"
#include "tavix/ui/form_builder.h"
#include "tavix/ui/frm_signature_scan_topaz.h"
#include "tavix/ui/identity_page_11_20.h"
#include "tavix/ui/identity_page_9_10.h"
#include "tavix/ui/intro_pages.h"
#include "tavix/ui/nav_button.h"
#include "tavix/ui/question_pages.h"
#include "tavix/ui/select_zipcode_picker.h"
#include "tavix/ui/signature_pad.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavix::ui {

namespace {

// The five column titles of questions 1 to 5 from the form's texts.
QStringList firearm_headers(const FormTexts& texts) {
    QStringList h;
    // The text keys count from 1 and the list from 0, so "q1" becomes the title at index 0 and
    // "q5" the one at index 4.
    for (int i = 1; i <= 5; ++i) {
        h << texts.text(QStringLiteral("q%1").arg(i));
    }
    return h;
}

// Gives one entry per record, so an empty table gives an empty list and a country stored twice
// appears twice.
QStringList countries_of(store::Database& db) {
    QStringList list;
    for (const store::Record& r :
         db.select(store::table(u"countries"), {}, {}, QStringLiteral("country"))) {
        list << r.text(u"country");
    }
    return list;
}

// Eats every key event while installed on the application.
class KeyDropper : public QObject {
protected:
    // Returning true ends the delivery of a key before its receiver sees it. Other events pass, so
    // painting goes on while the filter is installed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

// Runs an action when a watched box is entered (not when a popup or another window hands the
// focus back).
class OnEntry : public QObject {
public:
    explicit OnEntry(std::function<void()> action) : action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
            if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason) {
                action_();
            }
        }
        // The action has already run when the box receives its focus event, because a filter is
        // called before the watched object. The base class returns false, so the event is still
        // delivered.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

} // namespace

// The database, state, logic and texts are held by reference and must outlive this object.
// screens_ is filled before FormLogic is created, since FormLogic is handed this object as the
// receiver of its requests.
StationScreen::StationScreen(store::Database& db, StationState& state, StationLogic& logic,
                             QString data_dir, const FormTexts& texts)
    : db_(db), state_(state), logic_(logic), data_dir_(std::move(data_dir)), texts_(texts) {
    screens_.message = [](const QString& text, QWidget* over) {
        runtime_ui::message_box(text, over);
    };
    screens_.question = [](const QString& text, QWidget* over) {
        return runtime_ui::response_box(text, over);
    };
    screens_.help = [](const QString& text, QWidget* over) { runtime_ui::help_box(text, over); };
    screens_.pick = [](const std::vector<store::Record>& rows, bool canada, QWidget* over) {
        ScreenPostalPicker picker(over);
        return picker.pick(rows, canada);
    };
    screens_.sign = [](const QString& request, const QString& data_dir, QWidget* over) {
        // The buyer signs on a screen of its own; the main screen steps aside meanwhile.
        return open_signature_screen(request, data_dir, over);
    };
    screens_.pad = [] { return tavix::ui::topaz_installed(); };
    form_logic_ = std::make_unique<FormLogic>(db_, *this, state_, data_dir_);
    // Passes the address of the list, not a copy, so the list must stay where it is as long as
    // FormLogic uses it.
    form_logic_->set_city_list(&logic_.cities());
    firearms_ = std::make_unique<FirearmsModel>(state_.guns, firearm_headers(texts_));
}

// Defined here because the unique_ptr members need the complete FieldBinder and FirearmsModel
// types to delete them, and the header only declares those classes.
StationScreen::~StationScreen() = default;

FrmTavixMain::PageFactory StationScreen::page_factory() {
    // The factory captures this object, so it must not be called after the screen is destroyed.
    return [this](const QString& name, const QString&) { return build_page(name); };
}

// Returns null for an unknown name. The start and recertify pages are returned as they are; the
// others are wrapped in a widget that adds BACK and NEXT. Pages that need later updates leave a
// raw pointer in a member, which is usable only while the page lives.
QWidget* StationScreen::build_page(const QString& name) {
    const TextOf text_of = [this](const QString& key) { return texts_.text(key); };
    QWidget* content = nullptr;
    if (name == u"page_start") {
        return new StartPage(text_of);
    }
    if (name == u"page_a") {
        content = new SectionAPage(*this, firearms_.get(), text_of);
    } else if (name == u"page_b_1") {
        content = new WarningPage(text_of);
    } else if (name == u"page_b_2") {
        auto* p = new IdentityPage910(*this, text_of);
        // Stores the address of the page's own key record, so that a page change and
        // discard_keystrokes() can clear it from outside.
        last_keys_[name] = &p->last_key();
        content = p;
    } else if (name == u"page_b_3") {
        page_1120_ = new IdentityPage1120(*this, text_of);
        QStringList states;
        for (const StateEntry& s : logic_.states_usa()) {
            states << s.state;
        }
        page_1120_->set_states(states);
        page_1120_->set_countries(countries_of(db_));
        page_1120_->set_cities(logic_.cities());
        last_keys_[name] = &page_1120_->last_key();
        content = page_1120_;
    } else if (name == u"page_b_4" || name == u"page_b_5" || name == u"page_b_6" ||
               name == u"page_b_7") {
        QuestionPage* q = nullptr;
        if (name == u"page_b_4") {
            q = new Page21A(firearms_.get(), text_of);
        } else if (name == u"page_b_5") {
            q = new Page21BE(text_of);
        } else if (name == u"page_b_6") {
            q = new Page21FJ(text_of);
        } else {
            q = new Page21KN(text_of);
        }
        // The page is also the context object of the connection, so the connection ends when the
        // page is destroyed.
        QObject::connect(q, &QuestionPage::help_requested, q,
                         [this](const QString& topic) { show_help(topic); });
        content = q;
    } else if (name == u"page_cert") {
        certify_ = new CertifyPage(*this, text_of);
        QObject::connect(certify_, &CertifyPage::go_to_error, certify_, [this] {
            if (state_.cert_object.isEmpty() || main_ == nullptr) {
                return;
            }
            // The page is shown even when its control cannot take the focus (an edit flag off).
            main_->timer()->stop();
            // The part before the dot is the page: "page_b_3.cmb_11_stat" leads to "page_b_3".
            const QString page = state_.cert_object.section(u'.', 0, 0);
            navigate(page);
            // Copied before tick(), because the check may name another item during the tick. The
            // comparison below needs the item the buyer was sent to.
            const QString target = state_.cert_object;
            // Set after the page is shown and before tick(), which is the step that moves the
            // focus.
            state_.move_focus = target;
            main_->tick();
            // Outlined until it is answered (the check then names another item, or none).
            if (state_.cert_object == target) {
                main_->mark_control(target);
            }
        });
        QObject::connect(certify_, &CertifyPage::signature_requested, certify_,
                         [this](const QString& kind) { form_logic_->signature_button(kind); });
        content = certify_;
    } else if (name == u"page_recertify") {
        recertify_ = new RecertifyPage(*this, text_of);
        QObject::connect(recertify_, &RecertifyPage::fill_in_today, recertify_,
                         [this] { form_logic_->fill_in_today(); });
        QObject::connect(recertify_, &RecertifyPage::clear_date, recertify_,
                         [this] { form_logic_->clear_recert_date(); });
        QObject::connect(recertify_, &RecertifyPage::signature_requested, recertify_,
                         [this](const QString& kind) { form_logic_->signature_button(kind); });
        return recertify_;
    }
    if (content == nullptr) {
        return nullptr;
    }
    // Every data page carries its BACK and NEXT below its questions; which show is decided
    // with the rest of the enabling.
    auto* page = new QWidget();
    touch_page(page); // NEXT and BACK in the pages' type
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(8, 8, 8, 8);
    // The stretch factor gives spare height to the questions and keeps the buttons at the bottom.
    v->addWidget(content, 1);
    auto* nav = new QHBoxLayout();
    const QString back = back_page(name);
    const QString next = next_page(name);
    // An empty name means that there is no page in that direction, so no button is created.
    if (!back.isEmpty()) {
        auto* b = new NavButton(QStringLiteral("BACK"), NavButton::Kind::backward, page);
        b->setObjectName(QStringLiteral("cmd_back"));
        // The page name is captured by value, since the local variable is gone when the button is
        // clicked.
        QObject::connect(b, &NavButton::clicked, b, [this, back] { navigate(back); });
        nav_buttons_.push_back(b);
        nav->addWidget(b);
    }
    // Keeps NEXT at the right edge even on a page without BACK.
    nav->addStretch(1);
    if (!next.isEmpty()) {
        auto* n = new NavButton(QStringLiteral("NEXT"), NavButton::Kind::forward, page);
        n->setObjectName(QStringLiteral("cmd_next"));
        QObject::connect(n, &NavButton::clicked, n, [this, next] { navigate(next); });
        nav_buttons_.push_back(n);
        nav->addWidget(n);
    }
    v->addLayout(nav);
    return page;
}

void StationScreen::attach(FrmTavixMain& main) {
    main_ = &main;
    binder_ = std::make_unique<FieldBinder>(
        state_.form, [this](const QString& n) { commit(n); },
        [this](const QString& n) { form_logic_->date_refused(n); });
    binder_->bind_children(main.pageframe());
    key_flush_ = std::make_unique<OnEntry>([this] { discard_keystrokes(); });
    for (QWidget* w : main.pageframe()->findChildren<QWidget*>()) {
        if (discards_keys_on_entry(w->objectName())) {
            w->installEventFilter(key_flush_.get());
        }
    }

    StationLogic::Hooks& sh = logic_.hooks();
    sh.set_controls = [this] { form_logic_->set_controls(); };
    sh.init_memvars = [this] {
        form_logic_->init_memvars();
        // Every page opens at its top for the next buyer.
        if (main_ != nullptr) {
            for (QScrollArea* area : main_->pageframe()->findChildren<QScrollArea*>()) {
                area->verticalScrollBar()->setValue(0);
                area->horizontalScrollBar()->setValue(0);
            }
        }
    };
    sh.resume_certification = [this] { return form_logic_->resume_cut_short(); };
    auto previous_refresh = sh.refresh_pages;
    sh.refresh_pages = [this, previous_refresh](const QStringList& pages) {
        if (previous_refresh) {
            previous_refresh(pages);
        }
        refresh_pages(pages);
    };
    auto previous_firearms = sh.refresh_firearms;
    sh.refresh_firearms = [this, previous_firearms] {
        if (previous_firearms) {
            previous_firearms();
        }
        firearms_->reload();
    };

    FormLogic::Hooks& fh = form_logic_->hooks();
    fh.timer = [this](bool on) {
        if (on) {
            main_->timer()->start();
        } else {
            main_->timer()->stop();
        }
    };
    fh.refresh_screen = [this] { refresh_screen(); };
    fh.refresh_page = [this](const QString&) { refresh_screen(); };
    fh.apply = [this](const Enabling& e) { apply(e); };

    QObject::connect(main.pageframe(), &QTabWidget::currentChanged, main.pageframe(), [this](int) {
        // Each page's Enter tests see only keys pressed on that page.
        for (auto& [page, key] : last_keys_) {
            key->clear();
        }
        for (NavButton* b : nav_buttons_) {
            b->reset_fill();
        }
    });
    // Before the first tick too, nothing is usable that the rules do not open.
    form_logic_->set_controls();
    refresh_screen();
}

// Hands the enabling to the main screen, then updates what the main screen does not cover: the
// outline, the error text and the signature pictures. Before attach() there is nothing to update
// and the call does nothing.
void StationScreen::apply(const Enabling& enabling) {
    if (main_ == nullptr) {
        return;
    }
    if (binder_) {
        // The quiet state must be ended again below on every path; a return in between would leave
        // the binder quiet for good.
        binder_->set_quiet(true);
    }
    const bool current = main_->apply_enabling(enabling);
    if (binder_) {
        binder_->set_quiet(false);
    }
    // When the main screen answers false, the outline, texts and pictures stay as they were.
    if (!current) {
        return;
    }
    // The outline goes once the check names something else: with "page_b_3.cmb_11_stat" marked and
    // "page_b_3.txt_11_city" now in cert_object, the mark is cleared.
    if (main_->mark() != nullptr && main_->marked_control() != state_.cert_object) {
        main_->mark_control({});
    }
    auto picture = [&enabling](const char* name) {
        // A name missing from the map gives an empty string, so the page is told of an absent
        // picture instead of keeping the last one.
        const auto it = enabling.pictures.find(QString::fromLatin1(name));
        return it == enabling.pictures.end() ? QString() : it->second;
    };
    if (certify_ != nullptr) {
        certify_->set_error_text(enabling.cert_error_text);
        certify_->set_images(picture("img_cust_signature"), picture("img_witness1_signature"),
                             picture("img_witness2_signature"));
    }
    if (recertify_ != nullptr) {
        recertify_->set_image(picture("img_recertify_signature"));
    }
}

// Passes an answer on to the logic. The new value must already be in the working copy: the two
// certify boxes are read from there, not from the control. Those boxes have their own paths in
// FormLogic; other controls are saved as plain fields.
void StationScreen::commit(const QString& control_name) {
    if (control_name == u"chk_b_cert") {
        form_logic_->change_cert_box(state_.form.logical(u"eb_cert"));
    } else if (control_name == u"chk_d_cert") {
        form_logic_->change_recert_box(state_.form.logical(u"ed_cert"));
    } else {
        form_logic_->save_field(control_name);
    }
    // Redraws from the working copy, so the controls show what the logic left there, including a
    // value it changed or took back.
    refresh_screen();
}

void StationScreen::refresh_screen() {
    // Forgets what the poll last drew, so its next call is not skipped on the strength of a
    // drawing older than this one.
    drawn_ = {};
    if (binder_) {
        binder_->load();
    }
    refresh_city_list();
}

void StationScreen::refresh_pages(const QStringList& pages) {
    // During data entry the poll names only the pages without answers, so a box the buyer is
    // typing in is not redrawn under the cursor.
    if (binder_ && main_ != nullptr) {
        // The same pages in the same state from the same answers show what they showed at the
        // last poll: the pages the poll redraws take no answer, so nothing else changed them.
        // An answer saved, a redraw of the whole screen or another state draws them again.
        if (pages == drawn_.pages && state_.form_state == drawn_.state &&
            state_.form.values() == drawn_.values) {
            // The city list comes from logic_ and takes no part in the comparison, so it is
            // checked even when the pages are not redrawn.
            refresh_city_list();
            return;
        }
        std::vector<const QWidget*> roots;
        for (const QString& name : pages) {
            roots.push_back(main_->page(name));
        }
        // Loads only the controls below the named pages; the other pages keep what they show.
        binder_->load(roots);
        drawn_ = {pages, state_.form_state, state_.form.values()};
    }
    refresh_city_list();
}

void StationScreen::refresh_city_list() {
    // Compared first, so an unchanged list is not set again at each poll.
    if (page_1120_ != nullptr && page_1120_->all_cities() != logic_.cities()) {
        page_1120_->set_cities(logic_.cities());
    }
}

void StationScreen::navigate(const QString& page) {
    // The page change goes through the station logic's hook; while none is set, nothing happens.
    if (logic_.hooks().show_page) {
        logic_.hooks().show_page(page);
    }
}

// Stores a control's value at once, on a page's request. A value the binder refuses is reported as
// a refused date and goes no further: it is neither saved nor followed by a redraw.
void StationScreen::save_control(QWidget* control) {
    if (binder_ && !binder_->store_value(control)) {
        form_logic_->date_refused(control->objectName());
        return;
    }
    commit(control->objectName());
}

bool StationScreen::ask(const QString& text) {
    return question(text);
}

void StationScreen::request_focus(const QString& control) {
    // After the answer that asked for it is saved: the tick enables the target, then focuses it.
    QTimer::singleShot(0, main_, [this, control] {
        state_.move_focus = control;
        main_->tick();
    });
}

QString StationScreen::help_text(const QString& topic) {
    // Both sides are trimmed and put in capitals before they are compared, so " q21a " finds a
    // topic stored as "Q21A".
    const auto rec =
        db_.select_first(store::table(u"tavix_help"), QStringLiteral("UPPER(TRIM(topic)) = ?"),
                         {topic.trimmed().toUpper()});
    return rec ? rec->text(u"help_text").trimmed() : QString();
}

void StationScreen::show_help(const QString& topic) {
    if (main_ != nullptr) {
        // The poll stands still while the help is open and starts again afterwards, also when the
        // topic has no text and no box appeared.
        main_->timer()->stop();
    }
    const QString text = help_text(topic);
    if (!text.isEmpty()) {
        help(text);
    }
    if (main_ != nullptr) {
        main_->timer()->start();
    }
}

void StationScreen::hold_city_list() {
    state_.city_list_held = true;
    // The new flag shows on the screen only once the rules have been worked out again.
    form_logic_->set_controls();
}

void StationScreen::message(const QString& text) {
    // Looks up the function at the time of the call, so one replaced through screens() takes
    // effect at once. The same holds for the requests below.
    screens_.message(text, main_);
}
bool StationScreen::question(const QString& text) {
    return screens_.question(text, main_);
}
void StationScreen::help(const QString& text) {
    screens_.help(text, main_);
}

int StationScreen::pick(const std::vector<store::Record>& rows, bool canada) {
    return screens_.pick(rows, canada, main_);
}

bool StationScreen::capture_signature(const QString& request, const QString& data_dir) {
    return screens_.sign(request, data_dir, main_);
}

bool StationScreen::topaz_installed() {
    return screens_.pad();
}

// Throws away keys typed before this moment, in three places: events posted inside the
// application, events still queued by the window system, and the last key each page remembers. It
// can run from within a focus event, through the OnEntry filter.
void StationScreen::discard_keystrokes() {
    for (const QEvent::Type type :
         {QEvent::KeyPress, QEvent::KeyRelease, QEvent::ShortcutOverride}) {
        // A null receiver means the events of all objects are removed, not just those of one box.
        QCoreApplication::removePostedEvents(nullptr, type);
    }
    // Keys the window system has already queued are delivered now, into a filter that drops
    // them; the poll waits meanwhile.
    const bool ticking = main_ != nullptr && main_->timer()->isActive();
    if (ticking) {
        main_->timer()->stop();
    }
    KeyDropper dropper;
    // Must be in place before the events are processed, or the queued keys would reach the box. It
    // is removed straight afterwards so that new typing arrives.
    qApp->installEventFilter(&dropper);
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    qApp->removeEventFilter(&dropper);
    // Started again only if it was running, so a poll stopped by a caller stays stopped.
    if (ticking) {
        main_->timer()->start();
    }
    // The Enter tests of the pages see no key of before either.
    for (auto& [page, key] : last_keys_) {
        key->clear();
    }
}

} // namespace tavix::ui
