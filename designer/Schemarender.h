#pragma once

#include <QSize>

#include <memory>
#include <string>
#include <vector>

#include "designer/Oggetto.h"
#include "designer/Schemafile.h"
#include "imaging/Rawbmp.h"

// Between schema files and annotation objects: the object factory, loading and saving a
// layer, and burning a layer into a picture without any widget, on any thread.
namespace ravelo {

// The caption font of every object: the application's font at 8 points, made at first use.
const TFont& SharedLabelFont();

// A new object of the class kind names ("Forma", "Immagine", "Linea", "Vettoriale",
// "Pannello", "Testo", "TestoPdf", case counting) read from a schema section, tagged with
// index; null for any other kind. Raises what the class raises for a damaged section.
std::unique_ptr<TOggetto> CreateObjectByKind(const std::string& kind, const TStringList& section, int index);

// A layer read from a schema file. A section that makes no object (one that fails, or of a
// kind this program does not know) is kept as it stands so that saving the layer writes it
// back; Failures says which sections failed and why.
struct TSchemaLayer {
  int Scala = kDefaultScala;
  std::vector<std::unique_ptr<TOggetto>> Objects;
  std::vector<TSchemaSection> Unread;
  std::vector<std::string> Failures;
  // Whether the file is a layout: it has the "*Generale*" section every layout begins with, or
  // a section that names an object's kind. An empty layout holds the first; a file of other
  // sections, or of none, holds no layout.
  bool HoldsLayout = false;
};

// Reads a schema file; EFileError when it cannot be read. Each object is named after its
// section, takes SharedLabelFont and, when its caption is "Label", the section name as its
// caption. scala is the value kept when the file has no "*Generale*" section.
TSchemaLayer LoadSchemaLayer(const std::string& path, int scala = kDefaultScala);

// Whether the schema file at path holds any object, read or not (a section of an unknown kind
// or one that fails counts: replacing the file would lose it too). A file that exists but
// cannot be read counts as holding some; no file holds none.
bool SchemaFileHoldsObjects(const std::string& path);

// Writes objects (back to front) and then the unread sections through a temporary file renamed
// over path; EFileError when that fails, the old file whole.
void SaveSchemaLayer(const std::string& path, int scala, const std::vector<const TOggetto*>& objects,
                     const std::vector<TSchemaSection>& unread = {});

// A new bitmap, owned by the caller, of the picture with the layer of schemaPath painted over
// it at the stored coordinates (Scala is not applied). Without a picture the layer is painted
// over the button-face colour on a bitmap of containerSize. A section that fails is skipped,
// logged once and added to failures when given; the others still paint. A schema file that
// cannot be read raises EFileError. Creates no widget and no file.
std::unique_ptr<TRawBMP> RenderSchemaOverImage(const std::string& schemaPath, const TRawBMP* picture,
                                               QSize containerSize = {},
                                               std::vector<std::string>* failures = nullptr);

// The layer of schemaPath alone, painted at the stored coordinates on a transparent picture of
// size, as RenderSchemaOverImage paints it over a picture.
QImage RenderSchemaLayer(const std::string& schemaPath, QSize size, std::vector<std::string>* failures = nullptr);

}  // namespace ravelo
