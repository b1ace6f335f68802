#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// Where the program's file and folder dialogs start: in the folder last used for the same
// purpose (kept in the user configuration), else in the user's pictures folder for pictures
// and in the documents folder for everything else, else in the home folder; never in the
// program's own folder.
namespace ravelo {

enum class TDialogPurpose {
  OpenPictures,      // pictures loaded as captures
  MaskPictures,      // pictures added to the transparency masks
  DesignerPictures,  // pictures placed by the designers
  SavePicture,       // the picture on display saved under another name or as an effect's file
  Export,            // folders of the exports of pictures, one file per capture
  ExportPdf,         // PDF exports: one document, or one per capture
  ExportXml,         // XML exports
  BatchEffects,      // folders the batch effects write into
  SchemaImage,       // a designer's drawing saved as a picture
  Archive,           // catalog archives
  Program,           // programs to open captures with
  Attachment,        // files attached to a mail
  Layout,            // the screenshot designer's layout files
  ReportTemplate,    // the PDF designer's report templates
  ColorList,         // lists of captured colours
  ErrorReport,       // error reports saved by the user
  Document,          // where a settings field with no value starts
};

// The folder a dialog for purpose starts in.
QString DialogStartFolder(TDialogPurpose purpose);
// Remembers the folder of chosen (a file, or a folder when isFolder) for purpose.
void RememberDialogFolder(TDialogPurpose purpose, const QString& chosen, bool isFolder = false);

// Starts dialog in the folder of purpose and remembers the folder it is accepted in.
void StartInDialogFolder(QFileDialog& dialog, TDialogPurpose purpose);
// The names typed in a file dialog's name field, in folder when relative: each name between
// double quotes when there are any, else the whole text.
QStringList TypedFileNames(const QString& text, const QString& folder);

// QFileDialog's own questions, started in the folder of purpose, which remembers the answer.
// A relative name for SaveFileName is put in that folder. OpenFileNames gives every name typed,
// also one the filter does not list and one that does not exist, for the caller to take or
// report.
QString OpenFileName(TDialogPurpose purpose, QWidget* parent, const QString& caption, const QString& filter);
QStringList OpenFileNames(TDialogPurpose purpose, QWidget* parent, const QString& caption, const QString& filter);
QString SaveFileName(TDialogPurpose purpose, QWidget* parent, const QString& caption, const QString& name,
                     const QString& filter);
QString ExistingFolder(TDialogPurpose purpose, QWidget* parent, const QString& caption);

// Widens Qt's own file dialog (not a desktop's) so that its column headings in the user's
// language and a date in the date column are shown whole, within the screen.
void FitFileDialog(QFileDialog& dialog);

}  // namespace ravelo
