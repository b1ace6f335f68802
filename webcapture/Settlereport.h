#pragma once

#include <QVariantMap>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What kept views of a whole-page capture from settling before their bounds were spent, and
// where: the user is told which rows of the picture may be wrong and why.
namespace ravelo {

class TSettleReport {
 public:
  // A view that fills rows [from, to) of the picture (device pixels) was taken unsettled, as
  // the helper tells it: {images: [hosts], motion, waiting, changing}; null or empty: settled.
  void Add(int from, int to, const QVariantMap& unsettled);
  // Rows of the picture that no view filled, or that the page changed after their view was
  // taken: [from, to) in device pixels.
  enum RowsKind { kUnfilled, kStale };
  void AddRows(RowsKind kind, const std::vector<std::pair<int, int>>& rows);
  // The page was still at work when the watch after the views ended, after `seconds`: the rows
  // may change yet.
  void StillAtWork(int seconds, const std::vector<std::pair<int, int>>& rows);
  bool Empty() const;
  // The message for the user, empty when every view settled.
  std::string Message() const;

 private:
  using Rows = std::vector<std::pair<int, int>>;
  // "0-420, 800-1260": the ranges in order, touching ones joined, numbered from 0, inclusive.
  static std::string RowsText(Rows rows);

  std::set<std::string> hosts_;
  Rows images_, motion_, waiting_, changing_, unfilled_, stale_, atWork_;
  int atWorkSeconds_ = 0;
};

}  // namespace ravelo
