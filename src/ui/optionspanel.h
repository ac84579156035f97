#pragma once

#include <QFrame>
#include <functional>

struct SyncOptions;
class QCheckBox;
class VxEdit;

// The options panel at the top of the synchronisation page ("Panel5"): the option
// boxes, the delete options, the attribute and name filters, folding. Every control
// carries its object name (cbFiles, ebFilterFile, BtnUpDown, ...), an accessible name
// and its hint. Controls stand at their design positions; on resize the right column
// follows half the panel's width.
class OptionsPanel : public QFrame
{
    Q_OBJECT

public:
    static constexpr int UnfoldedHeight = 145;
    static constexpr int FoldedHeight = 45;

    struct SyncButtons
    {
        bool leftToRight = true;
        bool leftRightLeft = true;
        bool rightToLeft = true;
    };

    explicit OptionsPanel(QWidget *parent = nullptr);

    // The panel's fields of `options` (files, folders, attributes, filters, deletion);
    // the toolbar's fields (Test, protocol, AskLast/AskFull, after-run action) are
    // left as they are.
    void fillOptions(SyncOptions &options) const;
    // Sets the panel's fields; filter texts before their check boxes (the stored
    // check wins). Asks nothing, runs no rules: the caller runs them.
    void setOptions(const SyncOptions &options);

    // The enabling rules. Returns which sync buttons may be enabled; they depend on
    // whether each file list has a selected entry.
    SyncButtons runEnablingRules(bool leftHasSelection, bool rightHasSelection);

    bool isFolded() const;
    void setFolded(bool folded);

    // The permanent-delete warning (text of message 1058); by default an error beep and
    // a warning box with OK. Tests replace it.
    void setDeleteWarning(std::function<void(const QString &)> warning);

    // Lays out the controls for the panel's width (also on every resize).
    void layoutForWidth(int width);

    // A control by its object name (nullptr when there is none).
    QWidget *control(const QString &name) const;

Q_SIGNALS:
    // Any option changed (clicks, typing, code); the window re-reads fillOptions.
    void optionsChanged();
    // A click on a box whose rules involve the sync buttons (cbXXXClick and the
    // filter boxes' embedded check boxes): the window re-runs runEnablingRules.
    void enablingRulesNeeded();
    void foldedChanged(bool folded);

protected:
    void resizeEvent(QResizeEvent *event) override;
};
