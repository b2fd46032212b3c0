#pragma once
// The track list as the code below the window sees it: rows in list order, each with its
// four column texts ("No.", "Title", "Length", "Size"), its item data (the track's index
// into the track table) and its tick mark. The main window's list view and the CLI
// implement it.
#include <string>
#include <vector>

namespace velmora {

struct TrackRow {
    std::string number;
    std::string title;
    std::string length;
    std::string size;
    int itemData = 0;
    bool checked = false;
};

class TrackList {
public:
    virtual ~TrackList() = default;
    virtual int RowCount() const = 0;
    virtual int ItemData(int row) const = 0;  // the row's track index
    virtual std::string TitleText(int row) const = 0;
    virtual void SetTitleText(int row, const std::string& title) = 0;
    virtual void Clear() = 0;
    virtual void AppendRow(const TrackRow& row) = 0;
    virtual bool IsChecked(int row) const = 0;
    virtual void SetChecked(int row, bool checked) = 0;
};

// A plain in-memory track list, used by the CLI and the tests.
class MemoryTrackList : public TrackList {
public:
    int RowCount() const override { return static_cast<int>(rows_.size()); }
    int ItemData(int row) const override { return rows_.at(row).itemData; }
    std::string TitleText(int row) const override { return rows_.at(row).title; }
    void SetTitleText(int row, const std::string& title) override { rows_.at(row).title = title; }
    void Clear() override { rows_.clear(); }
    void AppendRow(const TrackRow& row) override { rows_.push_back(row); }
    bool IsChecked(int row) const override { return rows_.at(row).checked; }
    void SetChecked(int row, bool checked) override { rows_.at(row).checked = checked; }
    const TrackRow& Row(int row) const { return rows_.at(row); }

private:
    std::vector<TrackRow> rows_;
};

}  // namespace velmora
