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

class QWidget;

namespace tavix::ui {

class FieldBinder : public QObject {
public:
    // `commit` runs after the control stored its new value in the working copy: it is the
    // screen's save_field(control name).
    using Commit = std::function<void(const QString& control_name)>;

    FieldBinder(store::Record& working_copy, Commit commit, QObject* parent = nullptr);

    // Binds every txt_/chk_/cmb_ descendant of `root` whose field exists in the working copy.
    void bind_children(QWidget* root);
    // Shows the working copy's values without triggering commits.
    void load();
    // The same for the controls inside `roots` only (pages being redrawn).
    void load(const std::vector<const QWidget*>& roots);
    // The controls bound, for the enabling pass.
    const std::vector<QPointer<QWidget>>& controls() const { return controls_; }
    // Stores one control's value into the working copy (used by the commit handlers).
    void store_value(QWidget* control);

private:
    void bind(QWidget* control);
    void load_control(QWidget* w);
    store::Record& copy_;
    Commit commit_;
    std::vector<QPointer<QWidget>> controls_;
    bool loading_ = false;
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
