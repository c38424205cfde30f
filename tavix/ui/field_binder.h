#pragma once
// Ties a page's data-entry controls to the working copy by the naming rule (txt_9_last edits
// e9_last, chk_21m1_y edits e21m1_y, cmb_11_stat edits e11_stat) and applies enabling decided
// elsewhere, by control name.

#include "store/record.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QWidget;

namespace tavix::ui {

class FieldBinder : public QObject {
public:
    // `commit` runs after the control stored its new value in the working copy: it is the
    // screen's save_field(control name).
    using Commit = std::function<void(const QString& control_name)>;

    // `refused` runs instead of `commit` when a date box holds no date of the calendar.
    FieldBinder(store::Record& working_copy, Commit commit, Commit refused = {},
                QObject* parent = nullptr);

    // Binds every txt_/chk_/cmb_ descendant of `root` whose field exists in the working copy.
    void bind_children(QWidget* root);
    // Shows the working copy's values without triggering commits.
    void load();
    // The same for the controls inside `roots` only (pages being redrawn).
    void load(const std::vector<const QWidget*>& roots);
    // The controls bound, for the enabling pass.
    const std::vector<QPointer<QWidget>>& controls() const { return controls_; }
    // While the program applies the enabling rules the focus may pass through boxes: that is
    // neither entering nor leaving them.
    // Passes may nest (a page activation inside one): each true is matched by a false.
    void set_quiet(bool quiet) { quiet_ += quiet ? 1 : -1; }

    // Stores one control's value into the working copy (used by the commit handlers); false
    // when the text is no value of the field (an impossible date), which is then not stored.
    bool store_value(QWidget* control);

protected:
    // A text box is saved when the buyer leaves it, typed in or not (or presses Enter in it).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commit_text(QLineEdit* edit);
    void bind(QWidget* control);
    void load_control(QWidget* w);
    store::Record& copy_;
    Commit commit_;
    Commit refused_;
    std::vector<QPointer<QWidget>> controls_;
    bool loading_ = false;
    int quiet_ = 0;
};

// Enabled and visible, by control or page name, as the enabling rules decide them.
struct ControlState {
    bool enabled = true;
    bool visible = true;
};
using StateOf = std::function<std::optional<ControlState>(const QString& name)>;

// Applies the decided states to every named descendant of `root` that has one.
void apply_control_states(QWidget* root, const StateOf& state_of);

} // namespace tavix::ui
