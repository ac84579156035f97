#pragma once

#include <QFrame>
#include <QHash>
#include <QRect>
#include <array>
#include <functional>

struct SyncOptions;
class QCheckBox;
class QLabel;
class QToolButton;
class TriStateCheckBox;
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

    // The versions folder and its limits, which the versions dialog edits (they have
    // no control of their own in the panel); raises optionsChanged.
    void setVersionSettings(const QString &folder, int days, int runs);

    // A control by its object name (nullptr when there is none).
    QWidget *control(const QString &name) const;

Q_SIGNALS:
    // Any option changed (clicks, typing, code); the window re-reads fillOptions.
    void optionsChanged();
    // A click on a box whose rules involve the sync buttons (cbXXXClick and the
    // filter boxes' embedded check boxes): the window re-runs runEnablingRules.
    void enablingRulesNeeded();
    void foldedChanged(bool folded);
    // "Versionen..." was pressed: the window opens the versions dialog.
    void versionsRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCheckBox *addCheckBox(const char *name, const QString &caption, const QString &hint,
                           const QRect &design, bool checked);
    TriStateCheckBox *addAttributeBox(const char *name, const QString &caption,
                                      const QString &hint, const QRect &design);
    QCheckBox *addDepthBox(const char *name, const QString &hint, const QRect &design);
    VxEdit *addFilterEdit(const char *name, const QString &caption, const QString &hint,
                          const QRect &design);
    QToolButton *addGlyphButton(const char *name, const QString &hint, const QRect &design,
                                const QColor &colour);
    void addControl(QWidget *control, const char *name, const QRect &design);

    void applyFonts();
    void fitControls();
    void applyFolding();
    bool filesOrOverwrite() const;
    void updateDeleteEnabling();
    void updateVersionsHint();

    // Handlers of the controls.
    void cbXXXClick();
    void cbAttributesClick();
    void cbDeleteClick();
    void cbStopAfterDelClick();
    void ebFilterFileChange(VxEdit *edit);
    void greyAll(const std::array<TriStateCheckBox *, 5> &boxes);
    void changed();

    QHash<QString, QWidget *> m_controls;
    QHash<QWidget *, QRect> m_design;
    QList<QWidget *> m_foldable; // below the delete row: hidden while folded
    std::function<void(const QString &)> m_deleteWarning;
    bool m_applying = false; // setOptions at work: no rules, no questions, one change signal

    QLabel *m_vxLabel1 = nullptr;
    QCheckBox *m_cbSelected = nullptr;
    QCheckBox *m_cbAttributes = nullptr;
    QCheckBox *m_cbResetArchive = nullptr;
    QCheckBox *m_cbOneHour = nullptr;
    QLabel *m_label1 = nullptr;
    QToolButton *m_btnUpDown = nullptr;
    QCheckBox *m_cbDelete = nullptr;
    QCheckBox *m_cbPaperbin = nullptr;
    QCheckBox *m_cbStopAfterDel = nullptr;
    QCheckBox *m_cbStopAfterDelEver = nullptr;
    QCheckBox *m_cbTwoWayMemory = nullptr;
    QCheckBox *m_cbVerifyCopies = nullptr;
    QToolButton *m_btnVersions = nullptr;
    QCheckBox *m_cbKeepVersions = nullptr;
    QCheckBox *m_cbDeleteVersions = nullptr;
    QString m_versionsFolder;
    int m_versionsDays = 0;
    int m_versionsRuns = 0;
    QFrame *m_bevel1 = nullptr;
    QFrame *m_bevel2 = nullptr;
    QCheckBox *m_cbFiles = nullptr;
    QCheckBox *m_cbOverwrite = nullptr;
    QCheckBox *m_cbFolders = nullptr;
    QCheckBox *m_cbFolderCreate = nullptr;
    QToolButton *m_speedButton1 = nullptr;
    QToolButton *m_speedButton2 = nullptr;
    std::array<TriStateCheckBox *, 5> m_fileAttr{}; // A, R, H, S, C
    std::array<TriStateCheckBox *, 5> m_folderAttr{};
    QCheckBox *m_cbAllFiAttr = nullptr;
    QCheckBox *m_cbAllFoAttr = nullptr;
    // ebFilterFile, ebFilterFolder, ebNonfilterFile, ebNonfilterFolder and their
    // "tief" boxes cbAll1 to cbAll4.
    std::array<VxEdit *, 4> m_filters{};
    std::array<QCheckBox *, 4> m_filterAll{};
};
