/*
 * Converts between schema sections and annotation objects, and paints those objects into images.
 * Loading and painting share MakeObjects, which sends each section's KindOf to CreateObjectByKind
 * and sets aside the sections that yield no object. Loading keeps those so that SaveSchemaLayer
 * can write them back, while painting drops them and reports the failures. Both render functions
 * only prepare a canvas, opaque or transparent, and leave the rest to PaintSchemaLayer.
 */
#include "designer/Schemarender.h"

#include <algorithm>

#include <QGuiApplication>
#include <QPainter>

#include "designer/Oggettofreccia.h"
#include "designer/Oggettoforma.h"
#include "designer/Oggettoimmagine.h"
#include "designer/Oggettopannello.h"
#include "designer/Oggettotesto.h"
#include "designer/Oggettotestopdf.h"
#include "designer/Oggettovettoriale.h"
#include "foundation/AtomicFile.h"
#include "foundation/Log.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/SystemError.h"
#include "imaging/Graphicfiles.h"

namespace ravelo {
namespace {

// Gives every class a creating function of the same type, so that the table in CreateObjectByKind
// can hold plain function pointers.
template <class Kind>
std::unique_ptr<TOggetto> Make(const TStringList& section) {
  return std::make_unique<Kind>(section);
}

std::vector<TSchemaSection> ReadSchemaFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) ThrowFileError<EFileError>("Cannot open file", path);
  return ParseSchemaSections(bytes);
}

// Makes the objects of sections in file order, named after their sections when asked; a
// section that makes none goes to unread, with its reason in failures when it failed.
void MakeObjects(std::vector<TSchemaSection>& sections, bool named, std::vector<std::unique_ptr<TOggetto>>& objects,
                 std::vector<TSchemaSection>& unread, std::vector<std::string>& failures) {
  for (TSchemaSection& section : sections) {
    if (section.Name == kGeneralSection) continue;
    try {
      // The tag is the number of objects made so far, so tags have no gaps: when the second of
      // three sections fails, the others get 0 and 1.
      auto object = CreateObjectByKind(section.Lines.Value("KindOf"), section.Lines, static_cast<int>(objects.size()));
      if (object) {
        if (named) {
          object->SetName(section.Name);
          if (object->GetLabelCaption() == "Label") object->SetLabelCaption(section.Name);
        }
        object->SetLabelFont(SharedLabelFont());
        objects.push_back(std::move(object));
        continue;
      }
    } catch (const std::exception& e) {
      // A section that throws is listed here and also kept below; one of an unknown kind is kept
      // without a failure.
      failures.push_back(SectionFailure(section.Name, e.what()));
    }
    // Moves the section out, so its entry in sections must not be read afterwards.
    unread.push_back(std::move(section));
  }
}

}  // namespace

const TFont& SharedLabelFont() {
  // Made once, so a later change of the application's font does not reach it.
  static const TFont font = [] {
    TFont made;
    made.font = QGuiApplication::font();
    made.font.setPointSize(8);
    made.color = clWindowText;
    return made;
  }();
  return font;
}

std::unique_ptr<TOggetto> CreateObjectByKind(const std::string& kind, const TStringList& section, int index) {
  using Factory = std::unique_ptr<TOggetto> (*)(const TStringList&);
  static const std::pair<const char*, Factory> kKinds[] = {
      {"Forma", Make<TOggettoForma>},         {"Immagine", Make<TOggettoImmagine>}, {"Linea", Make<TOggettoFreccia>},
      {"Vettoriale", Make<TOggettoVettoriale>}, {"Pannello", Make<TOggettoPannello>}, {"Testo", Make<TOggettoTesto>},
      {"TestoPdf", Make<TOggettoTestoPdf>}};
  // The match is exact; an empty kind fits no entry and gives null.
  for (const auto& [word, make] : kKinds) {
    if (kind != word) continue;
    auto object = make(section);
    object->SetTag(index);
    return object;
  }
  return nullptr;
}

bool SchemaFileHoldsObjects(const std::string& path) {
  if (!FileExists(path)) return false;
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return true;
  const std::vector<TSchemaSection> sections = ParseSchemaSections(bytes);
  return std::any_of(sections.begin(), sections.end(),
                     [](const TSchemaSection& section) { return section.Name != kGeneralSection; });
}

TSchemaLayer LoadSchemaLayer(const std::string& path, int scala) {
  std::vector<TSchemaSection> sections = ReadSchemaFile(path);
  TSchemaLayer layer;
  // The layout test and the scale are worked out before MakeObjects, which moves unread sections
  // out of the vector.
  layer.HoldsLayout = std::any_of(sections.begin(), sections.end(), [](const TSchemaSection& section) {
    return section.Name == kGeneralSection || !section.Lines.Value("KindOf").empty();
  });
  layer.Scala = SchemaScala(sections, scala);
  MakeObjects(sections, true, layer.Objects, layer.Unread, layer.Failures);
  return layer;
}

void SaveSchemaLayer(const std::string& path, int scala, const std::vector<const TOggetto*>& objects,
                     const std::vector<TSchemaSection>& unread) {
  // Sized in full at the start: sections holds pointers into it, which growth would leave
  // dangling.
  std::vector<TSchemaSection> written(objects.size());
  std::vector<const TSchemaSection*> sections;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    written[i].Name = objects[i]->GetName();
    objects[i]->SaveToStrings(written[i].Lines);
    sections.push_back(&written[i]);
  }
  // Unread sections follow the objects whatever their place was: a file with A, unread X, then B
  // is saved as A, B, X.
  for (const TSchemaSection& section : unread) sections.push_back(&section);
  if (!WriteFileAtomically(path, SchemaFileBytes(scala, sections)))
    ThrowFileError<EFileError>("Cannot create file", path);
}

namespace {

// Paints the layer of schemaPath onto canvas.
void PaintSchemaLayer(const std::string& schemaPath, QImage& canvas, std::vector<std::string>* failures) {
  // Read before any painting, so a file that cannot be read leaves the canvas untouched.
  std::vector<TSchemaSection> sections = ReadSchemaFile(schemaPath);
  std::vector<std::unique_ptr<TOggetto>> objects;
  std::vector<TSchemaSection> unread;
  std::vector<std::string> failed;
  MakeObjects(sections, false, objects, unread, failed);
  for (const std::string& failure : failed) LogLine("Layer " + schemaPath + ": " + failure);
  {
    // The block ends the painter before the canvas is handed on. Objects paint in file order,
    // later ones over earlier ones.
    QPainter painter(&canvas);
    for (const auto& object : objects) object->Paint(painter);
  }
  // Appended, so a caller can gather the failures of several layers in one list.
  if (failures) failures->insert(failures->end(), failed.begin(), failed.end());
}

}  // namespace

std::unique_ptr<TRawBMP> RenderSchemaOverImage(const std::string& schemaPath, const TRawBMP* picture,
                                               QSize containerSize, std::vector<std::string>* failures) {
  QImage canvas;
  if (picture && picture->Width() > 0 && picture->Height() > 0) {
    // Works on an image of its own; the caller's picture stays as it was.
    canvas = picture->MemoryImage().convertToFormat(QImage::Format_RGB32);
  } else {
    // A default QSize is -1 by -1, which becomes 1 by 1 here, since QPainter cannot paint on a
    // null image.
    canvas = QImage(std::max(containerSize.width(), 1), std::max(containerSize.height(), 1), QImage::Format_RGB32);
    canvas.fill(ToQColor(clBtnFace));
  }
  PaintSchemaLayer(schemaPath, canvas, failures);
  auto result = std::make_unique<TRawBMP>();
  result->CopyFromImage(canvas);
  return result;
}

QImage RenderSchemaLayer(const std::string& schemaPath, QSize size, std::vector<std::string>* failures) {
  QImage canvas(std::max(size.width(), 1), std::max(size.height(), 1), QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it must be cleared before objects are painted.
  canvas.fill(Qt::transparent);
  PaintSchemaLayer(schemaPath, canvas, failures);
  return canvas;
}

}  // namespace ravelo
