#pragma once
// "Edit Site...": the site's name and template, and its turnstiles: added,
// removed, renamed, re-ordered, each with its port (picked from the serial
// devices present or typed: a COMn, a device path, tcp:// or rfc2217://), rate,
// gate rows, own template and note. OK saves the site over its file only when
// the result loads as it stands (names, lines, templates); the file keeps its
// comments and order. Cancel changes nothing.

#include "controller/SiteFile.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class SiteEditDialog : public QDialog
{
    Q_OBJECT
  public:
    // `site` as loaded from its file (site.path).
    explicit SiteEditDialog(const Site &site, QWidget *parent = nullptr);

    // The site as the fields hold it now (names and values untrimmed).
    Site editedSite() const;
    // After an accepted OK: the site as saved and loaded back again.
    const std::optional<Site> &savedSite() const { return saved_; }

    // Saves and closes when the edited site loads as it stands; otherwise says
    // why in a message and stays open.
    void accept() override;

    void addTurnstile();
    void removeTurnstile();
    // Moves the current turnstile one place up (-1) or down (+1).
    void moveTurnstile(int by);
    // Lists the serial devices present again in the port box.
    void refreshDevices();
    // Asks for the site's template (or, with `own`, the current turnstile's).
    void chooseTemplate(bool own);

    QLineEdit *nameEdit() const { return name_; }
    QLineEdit *templateEdit() const { return template_; }
    QListWidget *turnstileList() const { return list_; }
    QLineEdit *turnstileNameEdit() const { return turnstileName_; }
    QComboBox *portBox() const { return port_; }
    QComboBox *baudBox() const { return baud_; }
    QLabel *baudWarning() const { return baudWarning_; }
    QCheckBox *gateBox() const { return gate_; }
    QLineEdit *turnstileTemplateEdit() const { return turnstileTemplate_; }
    QLineEdit *noteEdit() const { return note_; }
    QPushButton *addButton() const { return add_; }
    QPushButton *removeButton() const { return remove_; }
    QPushButton *upButton() const { return up_; }
    QPushButton *downButton() const { return down_; }

  private:
    // Shows turnstile `index` in the fields (-1: none).
    void showTurnstile(int index);
    // Takes the fields into the current turnstile.
    void takeFields();
    void updateButtons();
    void updateBaudWarning();
    // A template file as the site keeps it: relative to its folder when inside it.
    QString templateText(const QString &path) const;

    Site site_; // the turnstiles as edited; the fields hold the current one's newest
    int current_ = -1;
    bool showing_ = false; // the fields are being filled: not an edit
    std::optional<Site> saved_;

    QLineEdit *name_ = nullptr;
    QLineEdit *template_ = nullptr;
    QListWidget *list_ = nullptr;
    QLineEdit *turnstileName_ = nullptr;
    QComboBox *port_ = nullptr;
    QComboBox *baud_ = nullptr;
    QLabel *baudWarning_ = nullptr; // shown under a rate that is not a standard one
    QCheckBox *gate_ = nullptr;
    QLineEdit *turnstileTemplate_ = nullptr;
    QLineEdit *note_ = nullptr;
    QPushButton *add_ = nullptr;
    QPushButton *remove_ = nullptr;
    QPushButton *up_ = nullptr;
    QPushButton *down_ = nullptr;
    QPushButton *refresh_ = nullptr;
};
