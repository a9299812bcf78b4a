/*
 * Turns rule sets and saved edits into JSON bytes and back. Both formats are written through
 * rules_object and read through checked_document and then read_rules, so a change to the rule
 * fields affects both. Reading fills a fresh value and throws EditFileError at the first thing it
 * refuses, so a caller never receives a half-read edit. Writing to disk is a separate last step
 * that takes finished bytes.
 */
#include "desktop_app/app/edit_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <string_view>
#include <system_error>

#include "media_tools/files/durable_write.h"

namespace vidprune {
namespace {

// Shared by both formats: raising it marks new rules files and new saved edits alike, while files
// with a lower version, down to 1, are still accepted.
constexpr int VERSION = 1;
constexpr const char* RULES_FORMAT = "vidprune-rules";
constexpr const char* EDIT_FORMAT = "vidprune-edit";

// For the reader, the frames each rule deletes, as the jobs name them; left
// out while no video's frames are known. The times alone are read back.
QJsonObject rules_object(const RuleSet& rules, const FrameTimeline& timeline, const char* format) {
  const bool known = timeline.count() > 0;
  QJsonArray frames;
  for (double t : rules.frame_points) {
    QJsonObject entry{{"time", t}};
    // A time the timeline does not hold gets no frame number, though its time is still written.
    if (known && timeline.holds(t)) entry["frame"] = qint64(timeline.nearest(t));
    frames.append(entry);
  }
  QJsonArray ranges;
  for (const TimeRange& r : rules.range_list) {
    QJsonObject entry{{"start", r.start}, {"end", r.end}};
    // The end is exclusive: if first_from gives 10 for the start and 15 for the end, the entry
    // names frames 10 to 14. A range that covers no frame gives equal values and is written with
    // its times only.
    const std::int64_t first = known ? timeline.first_from(r.start) : 0;
    const std::int64_t after = known ? timeline.first_from(r.end) : 0;
    if (after > first) {
      entry["start_frame"] = qint64(first);
      entry["end_frame"] = qint64(after - 1);
    }
    ranges.append(entry);
  }
  QJsonObject root{{"format", format}, {"version", VERSION}, {"frames", frames}, {"ranges", ranges}};
  if (known) root["fps"] = timeline.fps();
  return root;
}

[[noreturn]] void damaged(const std::string& what) { throw EditFileError("文件已损坏：" + what); }

// Zero is a valid time; a missing key, a string, a negative or a non-finite number is refused.
// `which` names the entry in the message, so the user can find it in the file.
double time_field(const QJsonValue& entry, const char* key, const std::string& which) {
  const QJsonValue v = entry.toObject().value(key);
  if (!entry.isObject() || !v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < 0)
    damaged(which + "的时间无效。");
  return v.toDouble();
}

// The document's object, once its format and version are ours.
QJsonObject checked_document(const QByteArray& bytes, const char* format) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) damaged("不是有效的 JSON。");
  const QJsonObject root = doc.object();
  // A missing format reads as an empty string and fails here too. The two formats differ, so a
  // saved edit cannot be loaded as a rules file, nor the reverse.
  if (root.value("format").toString() != QLatin1String(format)) throw EditFileError("这不是本程序的规则文件。");
  const QJsonValue version = root.value("version");
  // Whole numbers from 1 up pass: 1 does, while 0, 1.5 and "1" are refused.
  if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) || version.toDouble() < 1)
    damaged("缺少版本号。");
  if (version.toInt() > VERSION)
    throw EditFileError("文件的版本（" + std::to_string(version.toInt()) + "）比本程序新，无法读取。");
  return root;
}

// Both lists must be present, though either may be empty. Entries keep the file's order and are
// counted from 1 in messages.
RuleSet read_rules(const QJsonObject& root) {
  const QJsonValue frames = root.value("frames");
  const QJsonValue ranges = root.value("ranges");
  if (!frames.isArray() || !ranges.isArray()) damaged("缺少规则列表。");
  RuleSet rules;
  int n = 0;
  for (const QJsonValue& f : frames.toArray())
    rules.frame_points.push_back(time_field(f, "time", "第 " + std::to_string(++n) + " 个时间点"));
  n = 0;
  for (const QJsonValue& r : ranges.toArray()) {
    const std::string which = "第 " + std::to_string(++n) + " 个时间段";
    const double start = time_field(r, "start", which);
    const double end = time_field(r, "end", which);
    // An empty range is refused as well: start 2 with end 2 fails, 2 with 2.5 passes.
    if (!(start < end)) damaged(which + "的开始不在结束之前。");
    rules.range_list.push_back({start, end});
  }
  return rules;
}

QByteArray to_bytes(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Indented); }

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QByteArray rules_file_json(const RuleSet& rules, const FrameTimeline& timeline) {
  return to_bytes(rules_object(rules, timeline, RULES_FORMAT));
}

RuleSet read_rules_file(const QByteArray& bytes) { return read_rules(checked_document(bytes, RULES_FORMAT)); }

QByteArray saved_edit_json(const SavedEdit& edit, const FrameTimeline& timeline) {
  // The rules sit at the top level beside the edit's own keys, which is why read_rules can take
  // the same root for either format.
  QJsonObject root = rules_object(edit.rules, timeline, EDIT_FORMAT);
  root["video"] = text(edit.video);
  root["out_dir"] = text(edit.out_dir);
  const EditSwitches& s = edit.switches;
  root["switches"] = QJsonObject{{"keep_audio", s.keep_audio},
                                 {"copy_audio", s.copy_audio},
                                 {"smart_render", s.smart_render},
                                 {"drag_preview", s.drag_preview},
                                 {"auto_point_on_drag", s.auto_point_on_drag}};
  return to_bytes(root);
}

SavedEdit read_saved_edit(const QByteArray& bytes) {
  const QJsonObject root = checked_document(bytes, EDIT_FORMAT);
  SavedEdit edit;
  edit.rules = read_rules(root);
  // The keys must exist with the right types, but an empty video string passes, since it means
  // that none is loaded.
  if (!root.value("video").isString() || !root.value("out_dir").isString() || !root.value("switches").isObject())
    damaged("缺少视频或设置。");
  edit.video = root.value("video").toString().toStdString();
  edit.out_dir = root.value("out_dir").toString().toStdString();
  const QJsonObject s = root.value("switches").toObject();
  // A switch that is absent or not a boolean takes its fallback instead of refusing the file. The
  // fallbacks repeat the defaults of EditSwitches and must change with them.
  const auto flag = [&s](const char* key, bool fallback) { return s.value(key).toBool(fallback); };
  // Filled by position, so the order here must follow the declaration order in EditSwitches.
  edit.switches = {flag("keep_audio", true), flag("copy_audio", false), flag("smart_render", true),
                   flag("drag_preview", false), flag("auto_point_on_drag", false)};
  return edit;
}

void write_file_atomically(const QString& path, const QByteArray& bytes) {
  try {
    replace_file_contents(path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const std::system_error& e) {
    throw EditFileError("无法写入文件：" + e.code().message());
  }
}

}  // namespace vidprune
