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
  // A view that fills rows [from, to) of the picture (device pixels) was taken, unsettled as
  // the helper tells it: {images: [hosts], motion, waiting, changing}; null or empty: settled.
  // It replaces what earlier views said of its rows. Only what kept its own rows from settling
  // is held against them: motion in the view, and pictures loading in pictureRows (device
  // pixels; the whole view when none are given). What the page awaits or
  // changes anywhere shows in the rows it changes after the view, which are taken again or
  // named as changed, and in the rows still changing when the watch ends.
  void Add(int from, int to, const QVariantMap& unsettled, const std::vector<std::pair<int, int>>& pictureRows = {});
  // Rows of the picture that no view filled, or that the page changed after their view was
  // taken: [from, to) in device pixels.
  enum RowsKind { kUnfilled, kStale };
  void AddRows(RowsKind kind, const std::vector<std::pair<int, int>>& rows);
  // The page was still changing in these rows when the watch after the views ended, after
  // `seconds`: they may change yet.
  void StillChanging(int seconds, const std::vector<std::pair<int, int>>& rows);
  // The picture ended after `rows` rows (a page that shrank or stopped the capture short): the
  // rows past its end are not in it and are not named.
  void EndAt(int rows);
  bool Empty() const;
  // The message for the user, empty when every view settled.
  std::string Message() const;

 private:
  using Rows = std::vector<std::pair<int, int>>;
  // "0-420, 800-1260": the ranges in order, touching ones joined, numbered from 0, inclusive.
  static std::string RowsText(Rows rows);

  // Rows a view left unsettled, with the hosts of the pictures not loaded in them.
  struct Claim {
    int From, To;
    std::set<std::string> Hosts;
  };
  // Takes rows [from, to) out of the claims; what is left of each keeps its hosts.
  static void Drop(std::vector<Claim>& claims, int from, int to);
  static Rows RowsOf(const std::vector<Claim>& claims);
  // Cuts rows to [0, end), leaving out the ranges wholly past it.
  static void Clip(Rows& rows, int end);

  std::vector<Claim> images_, motion_;
  Rows unfilled_, stale_, changing_;
  int changingSeconds_ = 0;
};

}  // namespace ravelo
