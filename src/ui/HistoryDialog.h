#pragma once
// The history of reads and writes: its entries newest first, the folder they
// live in, the text of the entry chosen, and the way to open one for review.
// Entries of a site's turnstiles name the site and the turnstile, and the list
// can be narrowed to one site, or one turnstile of it.

#include "controller/History.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class HistoryDialog : public QDialog
{
    Q_OBJECT
  public:
    enum Column {
        ColumnTime,
        ColumnSite,
        ColumnTurnstile,
        ColumnPort,
        ColumnOperation,
        ColumnRows,
        ColumnChanges,
        ColumnCount
    };

    // `problem`: why the last entry could not be recorded (empty: nothing to say).
    HistoryDialog(History history, const QString &problem, QWidget *parent = nullptr);

    const std::vector<HistoryEntry> &entries() const { return entries_; }
    // Makes entry `index` (0: newest) the current one and shows its text.
    void showEntry(int index);
    // Loads the current entry for review and closes the dialog accepted; when it
    // cannot be read the reason goes into the status and the dialog stays.
    void openCurrent();

    // Shows only the entries of `site` (empty: every entry), and of those only
    // the turnstile `turnstile` (empty: all of the site's). An entry chosen that
    // is hidden gives way to the newest one shown.
    void setFilter(const QString &site, const QString &turnstile = QString());
    // The entries shown now, by their index in entries(), newest first.
    std::vector<int> shownEntries() const;

    const std::optional<ParameterSet> &chosenSet() const { return chosen_; }
    const QString &chosenName() const { return chosenName_; }

    QTreeWidget *list() const { return list_; }
    QPlainTextEdit *entryText() const { return text_; }
    QLabel *folderLabel() const { return folder_; }
    QLabel *statusLabel() const { return status_; }
    QPushButton *openButton() const { return open_; }
    QComboBox *siteFilter() const { return siteFilter_; }
    QComboBox *turnstileFilter() const { return turnstileFilter_; }

    // An entry's time as the list and the preview show it: local, with its zone.
    static QString TimeText(const QDateTime &time);
    // What changed from the entry before on the same port, in short ("05: 8 → 10,
    // 13: 0 → 1") for the list, or one row a line with its caption for the
    // preview; a first entry on its port says so.
    static QString ChangesText(const std::optional<std::vector<RowChange>> &changes, bool full);

  private:
    void fillTurnstileFilter();
    void applyFilter();

    History history_;
    std::vector<HistoryEntry> entries_;
    std::vector<std::optional<std::vector<RowChange>>> changes_;
    std::optional<ParameterSet> chosen_;
    QString chosenName_;

    QTreeWidget *list_ = nullptr;
    QPlainTextEdit *text_ = nullptr;
    QLabel *folder_ = nullptr;
    QLabel *status_ = nullptr;
    QPushButton *open_ = nullptr;
    QComboBox *siteFilter_ = nullptr;
    QComboBox *turnstileFilter_ = nullptr;
};
