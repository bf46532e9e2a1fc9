/*
 * Gives QML one object, named Texts, through which pages bind to translated texts by property
 * name. Every property is read-only and names the same change signal, so one emission after a
 * change of locale refreshes all the bindings at once. The object holds no texts itself, only a
 * reference to the translation provider that each getter reads from. The engine obtains the object
 * through the static create(), and C++ code can construct one with a provider directly.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

// Named only as pointers in create(), so a forward declaration is enough and users of this header
// do not pull in the QML engine's headers.
class QJSEngine;
class QQmlEngine;

namespace quendrel {

// Held and passed by reference only, so the full type is needed just where the getters are
// defined.
class TranslationProvider;

// The texts the screens show, in the current locale, and the direction they read in; every
// property changes with the locale.
class UiTexts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON
    Q_PROPERTY(QString appName READ appName NOTIFY changed)
    Q_PROPERTY(QString menu READ menu NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString settings READ settings NOTIFY changed)
    Q_PROPERTY(QString about READ about NOTIFY changed)
    Q_PROPERTY(QString dropHint READ dropHint NOTIFY changed)
    Q_PROPERTY(QString addDevice READ addDevice NOTIFY changed)
    Q_PROPERTY(QString uploadOptions READ uploadOptions NOTIFY changed)
    Q_PROPERTY(QString listView READ listView NOTIFY changed)
    Q_PROPERTY(QString gridView READ gridView NOTIFY changed)
    // The pairing request page and the paired-device editor.
    Q_PROPERTY(QString pairWithThisDevice READ pairWithThisDevice NOTIFY changed)
    Q_PROPERTY(QString advanced READ advanced NOTIFY changed)
    Q_PROPERTY(QString approve READ approve NOTIFY changed)
    Q_PROPERTY(QString decline READ decline NOTIFY changed)
    Q_PROPERTY(QString editName READ editName NOTIFY changed)
    Q_PROPERTY(QString done READ done NOTIFY changed)
    Q_PROPERTY(QString permissions READ permissions NOTIFY changed)
    Q_PROPERTY(QString uploadFilesLabel READ uploadFilesLabel NOTIFY changed)
    Q_PROPERTY(QString overwriteFilesLabel READ overwriteFilesLabel NOTIFY changed)
    Q_PROPERTY(QString hideFromList READ hideFromList NOTIFY changed)
    Q_PROPERTY(QString cancel READ cancel NOTIFY changed)
    Q_PROPERTY(QString ok READ ok NOTIFY changed)
    // The Send tab's files area and its sheets.
    Q_PROPERTY(QString addFiles READ addFiles NOTIFY changed)
    Q_PROPERTY(QString clear READ clear NOTIFY changed)
    Q_PROPERTY(QString removeFile READ removeFile NOTIFY changed)
    Q_PROPERTY(QString photo READ photo NOTIFY changed)
    Q_PROPERTY(QString takePhotoLabel READ takePhotoLabel NOTIFY changed)
    Q_PROPERTY(QString image READ image NOTIFY changed)
    Q_PROPERTY(QString selectImagesFromGallery READ selectImagesFromGallery NOTIFY changed)
    Q_PROPERTY(QString video READ video NOTIFY changed)
    Q_PROPERTY(QString selectVideosFromGallery READ selectVideosFromGallery NOTIFY changed)
    Q_PROPERTY(QString fileTitle READ fileTitle NOTIFY changed)
    Q_PROPERTY(QString selectFilesOfAnyType READ selectFilesOfAnyType NOTIFY changed)
    Q_PROPERTY(QString clearSelectedFiles READ clearSelectedFiles NOTIFY changed)
    Q_PROPERTY(QString overwriteExistingFiles READ overwriteExistingFiles NOTIFY changed)
    Q_PROPERTY(QString showUploadInfo READ showUploadInfo NOTIFY changed)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY changed)
    // The Send tab's receivers and the help page.
    Q_PROPERTY(QString receiver READ receiver NOTIFY changed)
    Q_PROPERTY(QString refresh READ refresh NOTIFY changed)
    Q_PROPERTY(QString filter READ filter NOTIFY changed)
    Q_PROPERTY(QString showMore READ showMore NOTIFY changed)
    Q_PROPERTY(QString showLess READ showLess NOTIFY changed)
    Q_PROPERTY(QString deviceNotListedHint READ deviceNotListedHint NOTIFY changed)
    Q_PROPERTY(QString needHelp READ needHelp NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText NOTIFY changed)
    Q_PROPERTY(QString visitWebsite READ visitWebsite NOTIFY changed)
    // The Inbox tab, its menus and its selection.
    Q_PROPERTY(QString markAllAsRead READ markAllAsRead NOTIFY changed)
    Q_PROPERTY(QString passwordLocked READ passwordLocked NOTIFY changed)
    Q_PROPERTY(QString passwordUnlocked READ passwordUnlocked NOTIFY changed)
    Q_PROPERTY(QString incomingFilesAppearHere READ incomingFilesAppearHere NOTIFY changed)
    Q_PROPERTY(QString save READ save NOTIFY changed)
    Q_PROPERTY(QString share READ share NOTIFY changed)
    Q_PROPERTY(QString deleteLabel READ deleteLabel NOTIFY changed)
    Q_PROPERTY(QString selectAll READ selectAll NOTIFY changed)
    // The dialogs and sheets the dialog host opens.
    Q_PROPERTY(QString yesLabel READ yesLabel NOTIFY changed)
    Q_PROPERTY(QString no READ no NOTIFY changed)
    Q_PROPERTY(QString overwriteFilesQuestion READ overwriteFilesQuestion NOTIFY changed)
    Q_PROPERTY(QString passwordShort READ passwordShort NOTIFY changed)
    Q_PROPERTY(QString show READ show NOTIFY changed)
    Q_PROPERTY(QString hide READ hide NOTIFY changed)
    Q_PROPERTY(QString saveTo READ saveTo NOTIFY changed)
    Q_PROPERTY(QString gallery READ gallery NOTIFY changed)
    Q_PROPERTY(QString onlyImagesAndVideos READ onlyImagesAndVideos NOTIFY changed)
    Q_PROPERTY(QString deleteSavedFiles READ deleteSavedFiles NOTIFY changed)
    Q_PROPERTY(QString theme READ theme NOTIFY changed)
    Q_PROPERTY(QString primaryColorLabel READ primaryColorLabel NOTIFY changed)
    Q_PROPERTY(QString dynamicColor READ dynamicColor NOTIFY changed)
    // The titles of the home tabs, by tab index.
    Q_PROPERTY(QStringList tabTitles READ tabTitles NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)

public:
    // The provider is kept by reference and not owned, so it must outlive this object. As it has
    // no default, the class cannot be default-constructed, and QML depends on create() for its
    // instance.
    explicit UiTexts(TranslationProvider& translations, QObject* parent = nullptr);
    // The instance provided for `engine` (EngineSingleton).
    static UiTexts* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The getters follow the order of the property groups above. A new text takes three steps: a
    // Q_PROPERTY, a declaration here and a definition that reads the translation. A READ name
    // without its method fails to compile, while a getter without a property compiles but stays
    // out of reach of QML, since these are plain methods and not invokable ones.
    QString appName() const;
    QString menu() const;
    QString error() const;
    QString settings() const;
    QString about() const;
    QString dropHint() const;
    QString addDevice() const;
    QString uploadOptions() const;
    QString listView() const;
    QString gridView() const;
    QString pairWithThisDevice() const;
    QString advanced() const;
    QString approve() const;
    QString decline() const;
    QString editName() const;
    QString done() const;
    QString permissions() const;
    QString uploadFilesLabel() const;
    // Kept apart from overwriteFilesQuestion() and overwriteExistingFiles(): they read different
    // translations, so one cannot stand in for another.
    QString overwriteFilesLabel() const;
    QString hideFromList() const;
    QString cancel() const;
    QString ok() const;
    QString addFiles() const;
    // Names such as clear(), save(), share(), refresh() and hide() read like actions, but they are
    // const getters that return a label and change nothing.
    QString clear() const;
    QString removeFile() const;
    QString photo() const;
    QString takePhotoLabel() const;
    QString image() const;
    QString selectImagesFromGallery() const;
    QString video() const;
    QString selectVideosFromGallery() const;
    QString fileTitle() const;
    QString selectFilesOfAnyType() const;
    QString clearSelectedFiles() const;
    QString overwriteExistingFiles() const;
    QString showUploadInfo() const;
    QString closeLabel() const;
    QString receiver() const;
    QString refresh() const;
    QString filter() const;
    QString showMore() const;
    QString showLess() const;
    QString deviceNotListedHint() const;
    QString needHelp() const;
    QString help() const;
    QString helpText() const;
    QString visitWebsite() const;
    QString markAllAsRead() const;
    QString passwordLocked() const;
    QString passwordUnlocked() const;
    QString incomingFilesAppearHere() const;
    QString save() const;
    QString share() const;
    // `delete` is a reserved word in C++ and could not name a method, so the property carries the
    // suffix as well.
    QString deleteLabel() const;
    QString selectAll() const;
    QString yesLabel() const;
    QString no() const;
    QString overwriteFilesQuestion() const;
    QString passwordShort() const;
    QString show() const;
    QString hide() const;
    QString saveTo() const;
    QString gallery() const;
    QString onlyImagesAndVideos() const;
    QString deleteSavedFiles() const;
    QString theme() const;
    QString primaryColorLabel() const;
    QString dynamicColor() const;
    // Built anew on each read, with one title per home tab. Pages pick a title by its position, so
    // the order is part of what this promises.
    QStringList tabTitles() const;
    // The one property that is not a text. It depends on the locale just as they do, so it shares
    // their signal, and the layout direction and the words change together.
    bool rightToLeft() const;

signals:
    // Carries no argument and does not say which text changed: listeners read again whatever they
    // show. A property left without this signal would keep its first value in a binding after the
    // language changes.
    void changed();

private:
    // A reference cannot be reseated, so one object reads from the same provider for its whole
    // life; a new language arrives through that provider's signal and not through a new provider.
    TranslationProvider& m_translations;
};

}  // namespace quendrel
