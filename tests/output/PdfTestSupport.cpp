#include "tests/output/PdfTestSupport.h"

#include <zlib.h>

#include <QProcess>
#include <QStringList>
#include <stdexcept>

namespace ravelo::test {

std::string Written(TPdfObject& object) {
  TPdfMemoryOutput out;
  object.WriteTo(out);
  return out.Data();
}

std::string WrittenValue(TPdfObject& object) {
  TPdfMemoryOutput out;
  object.WriteValue(out);
  return out.Data();
}

ToolResult RunTool(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QString::fromStdString(program), args);
  ToolResult result;
  if (!process.waitForStarted(10000)) {
    result.out = program + " did not start";
    return result;
  }
  process.waitForFinished(60000);
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAll().toStdString();
  return result;
}

std::string QpdfProblems(const std::string& path) {
  const ToolResult r = RunTool("qpdf", {"--check", path});
  return r.exitCode == 0 ? std::string() : r.out.empty() ? "qpdf failed" : r.out;
}

std::string Inflate(const std::string& data) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw std::runtime_error("inflateInit");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buf[65536];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("inflate failed");
  return out;
}

}  // namespace ravelo::test
