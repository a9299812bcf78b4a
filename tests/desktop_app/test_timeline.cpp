// The timeline under the preview, driven through the real window on a
// generated video: its pictures and sound, the mouse on the track, the keys.
#include <QComboBox>
#include <QMouseEvent>
#include <QSlider>
#include <QtTest>

#include <functional>
#include <memory>

#include "desktop_app/app/detect_panel.h"
#include "desktop_app/app/timeline_panel.h"
#include "desktop_app/widgets/seconds_slider.h"
#include "edit_engine/rules/time_text.h"
#include "tests/desktop_app/loaded_video.h"
#include "tests/desktop_app/recording_app.h"
#include "tests/preview/index_picture.h"
#include "tests/tools/scratch_dir.h"

using vidprune::FrameSpan;
using vidprune::TimeRange;
using vidprune::UiAction;
using vidprune::testing::fixture;
using vidprune::testing::RecordingApp;

namespace {

// A press, moves and a release with the left button held between, as a drag
// by the user sends them.
void drag(QWidget* w, std::initializer_list<double> xs, int y) {
  const auto send = [w](QEvent::Type type, double x, int y, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF at(x, y);
    QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
  };
  const double* x = xs.begin();
  send(QEvent::MouseButtonPress, *x, y, Qt::LeftButton, Qt::LeftButton);
  for (++x; x != xs.end(); ++x) send(QEvent::MouseMove, *x, y, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, *(xs.end() - 1), y, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

class TimelineTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RecordingApp> app;

  vidprune::TimelinePanel& panel() { return *app->timeline_panel; }
  vidprune::TimelineTrack& track() { return *panel().track; }
  // The middle of the filmstrip, where a drag makes a range.
  int film_y() { return vidprune::TimelineTrack::RULER + vidprune::TimelineTrack::LANE + 10; }
  double start(std::int64_t i) { return app->timeline.start(i); }

  // index25_gop50.mp4: 300 frames at 25 fps, a keyframe every 50, a beep
  // at each whole second.
  void load_index() {
    LOAD_AND_WAIT(app, fixture("index25_gop50.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(panel().media.overview_done() && panel().media.peaks_done(), 20000);
  }

  // The track at `per_frame` pixels a frame from frame `first` on.
  void zoom_to(double per_frame, std::int64_t first) {
    const auto& s = track().scale();
    track().set_scale(s.at_zoom(per_frame, 0).scrolled((first - s.at_zoom(per_frame, 0).first()) * per_frame));
    QCOMPARE(track().scale().first(), double(first));
  }

  // Playing has ended and the window is on `frame`: its time in the entry,
  // its number, its picture in the preview, the slider on its start.
  void stopped_on(std::int64_t frame) {
    QTRY_VERIFY_WITH_TIMEOUT(!panel().playing(), 20000);
    QCOMPARE(app->cur_frame, frame);
    QCOMPARE(app->time_entry->text(), QString::fromStdString(vidprune::format_time(start(frame))));
    QCOMPARE(app->frame_label->text(), QString::fromStdString("第 " + std::to_string(frame) + " 帧"));
    QTRY_VERIFY_WITH_TIMEOUT(app->preview->latest_shown(), 20000);
    QCOMPARE(vidprune::testing::index_shown(*app->preview->_last_im()), frame);
    QVERIFY(std::abs(app->slider->seconds() - start(frame)) < 0.0001);
  }

  void silent_playback() {
    panel().make_output = [] { return std::make_unique<vidprune::SilentOutput>(); };
  }

 private slots:
  void init() {
    app = std::make_unique<RecordingApp>();
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
  }
  void cleanup() { app.reset(); }

  void nothing_happens_before_a_video_is_loaded() {
    for (auto action : {UiAction::GoToStart, UiAction::GoToEnd, UiAction::PrevKeyframe, UiAction::NextKeyframe,
                        UiAction::PrevRule, UiAction::NextRule, UiAction::ZoomIn, UiAction::ZoomOut,
                        UiAction::ZoomWhole, UiAction::PlayPause, UiAction::PlayAround})
      app->_invoke(action);
    drag(&track(), {10, 60, 120}, film_y());
    track().repaint();
    QVERIFY(!panel().playing());
    QVERIFY(app->rules->range_list.empty());
    QCOMPARE(app->preview->_preview_seq(), 0);
    QVERIFY(app->shown.empty());
  }

  void pictures_keyframes_and_sound_of_the_video() {
    load_index();
    const std::vector<std::int64_t> keys{0, 50, 100, 150, 200, 250};
    QCOMPARE(track().keyframes(), keys);
    QCOMPARE(panel().media.thumbnails().overview_count(), keys.size());
    QVERIFY(panel().media.peaks());
    QCOMPARE(track().scale().frames(), 300);
    QVERIFY(track().scale().shows_whole());
    QVERIFY(panel().sound_box->isHidden());  // one track: nothing to choose
    // Zoomed in to single frames, the strip gets each frame's own picture.
    zoom_to(vidprune::TimelineScale::MAX_PER_FRAME, 120);
    track().repaint();
    QTRY_VERIFY_WITH_TIMEOUT(panel().media.thumbnails().holds_exact(121) && panel().media.thumbnails().holds_exact(123),
                             20000);
  }

  // Findings for deletion fill their lane; a cut between scenes is a line
  // across the whole track, over the pictures, and nothing in the lane.
  void findings_fill_their_lane_and_cuts_cross_the_track() {
    load_index();
    vidprune::open_detect_panel(*app);
    auto* detect = app->findChild<vidprune::DetectPanel*>();
    QVERIFY(detect);
    using vidprune::Finding;
    using vidprune::FindingKind;
    detect->findings = {Finding{.kind = FindingKind::Flash, .start = start(40), .end = start(41), .first_frame = 40,
                                .last_frame = 40},
                        Finding{.kind = FindingKind::Cut, .start = start(150), .end = start(151), .first_frame = 150,
                                .last_frame = 150}};
    const QImage drawn = track().grab().toImage();
    const int lane_y = vidprune::TimelineTrack::RULER + vidprune::TimelineTrack::LANE / 2;
    const int flash_x = int(track().scale().x_of(40.5));
    const int cut_x = int(track().scale().x_of(150));
    const auto is_white = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    QVERIFY(!is_white(drawn.pixelColor(flash_x, film_y())));
    QCOMPARE(drawn.pixelColor(flash_x, lane_y).red() > 200 && drawn.pixelColor(flash_x, lane_y).blue() < 100, true);
    QVERIFY(is_white(drawn.pixelColor(cut_x, film_y())));
    QVERIFY(is_white(drawn.pixelColor(cut_x, lane_y)));
    QVERIFY(is_white(drawn.pixelColor(cut_x, drawn.height() - 2)));
  }

  void a_drag_on_the_track_makes_a_range_on_frame_starts_and_its_edges_move() {
    load_index();
    zoom_to(10, 100);  // frame 100 + k covers pixels 10k to 10k + 10
    // From pixel 23 (nearest boundary 102) to 71 (boundary 107): frames 102 to 106.
    drag(&track(), {23, 40, 71}, film_y());
    QCOMPARE(app->rules->range_list, (std::vector<TimeRange>{{start(102), start(107)}}));
    // Its end edge, at pixel 70, dragged to pixel 118: boundary 112.
    drag(&track(), {69, 90, 118}, film_y());
    QCOMPARE(app->rules->range_list, (std::vector<TimeRange>{{start(102), start(112)}}));
    // Its start edge dragged past the end: the edges change places.
    drag(&track(), {21, 80, 148}, film_y());
    QCOMPARE(app->rules->range_list, (std::vector<TimeRange>{{start(112), start(115)}}));
    app->rules->undo();
    QCOMPARE(app->rules->range_list, (std::vector<TimeRange>{{start(102), start(112)}}));
    // A click without a drag shows the frame under the pointer.
    drag(&track(), {255}, film_y());
    QTRY_COMPARE(app->cur_frame, 125);
    QCOMPARE(app->rules->range_list.size(), 1u);
    // A drag on the ruler scrubs.
    drag(&track(), {5, 35, 65}, 5);
    QTRY_COMPARE(app->cur_frame, 106);
  }

  void i_then_o_makes_the_range_at_once() {
    load_index();
    app->refresh_preview(true, start(40));
    app->_invoke(UiAction::SetRangeStartFromPreview);
    app->refresh_preview(true, start(60));
    QVERIFY(app->rules->range_list.empty());
    app->_invoke(UiAction::SetRangeEndFromPreview);
    QCOMPARE(app->rules->range_list, (std::vector<TimeRange>{{start(40), start(60)}}));
    // O alone only fills its entry.
    app->refresh_preview(true, start(80));
    app->_invoke(UiAction::SetRangeEndFromPreview);
    QCOMPARE(app->rules->range_list.size(), 1u);
    QCOMPARE(app->range_end->text(), QString("00:03.200"));
    app->rules->undo();
    QVERIFY(app->rules->range_list.empty());
  }

  void keys_step_to_keyframes_rules_and_the_ends() {
    load_index();
    app->rules->add_point(start(70));
    app->rules->add_range(start(130), start(140));
    const struct {
      int key;
      std::int64_t frame;
    } steps[] = {{Qt::Key_End, 299},         {Qt::Key_PageUp, 250},       {Qt::Key_PageUp, 200},
                 {Qt::Key_BracketLeft, 130}, {Qt::Key_BracketLeft, 70},   {Qt::Key_BracketLeft, 70},
                 {Qt::Key_PageDown, 100},    {Qt::Key_BracketRight, 130}, {Qt::Key_Home, 0},
                 {Qt::Key_PageUp, 0},        {Qt::Key_PageDown, 50}};
    for (const auto& step : steps) {
      QTest::keyClick(app.get(), Qt::Key(step.key));
      QTRY_COMPARE(app->cur_frame, step.frame);
    }
    // The track follows the preview to the end.
    QTest::keyClick(app.get(), Qt::Key_Plus);
    QTRY_VERIFY(!track().scale().shows_whole());
    QTest::keyClick(app.get(), Qt::Key_End);
    QTRY_COMPARE(track().scale().end_visible(), 300);
    QTest::keyClick(app.get(), Qt::Key_0);
    QTRY_VERIFY(track().scale().shows_whole());
  }

  // Without a sound device (a silent clock stands in for one): playing to
  // the end stops on the last frame, a stop on the frame shown last, and the
  // time entry, the frame number and the preview are on it.
  void playback_stops_on_a_frame() {
    load_index();
    silent_playback();
    app->refresh_preview(true, start(290));
    QTRY_VERIFY_WITH_TIMEOUT(app->preview->latest_shown(), 20000);
    QTest::keyClick(app.get(), Qt::Key_P);
    QTRY_VERIFY(panel().playing());
    stopped_on(299);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(app->time_entry->text(), QString("00:11.960"));

    app->refresh_preview(true, start(0));
    app->_invoke(UiAction::PlayPause);
    QVERIFY(panel().playing());
    QTRY_VERIFY_WITH_TIMEOUT(app->cur_frame >= 5, 20000);
    QVERIFY(std::abs(app->slider->seconds() - start(app->cur_frame)) < 0.0001);  // the slider follows as it plays
    QVERIFY(panel().playing());
    app->_invoke(UiAction::PlayPause);
    QTRY_VERIFY_WITH_TIMEOUT(!panel().playing(), 20000);
    const std::int64_t stopped = app->cur_frame;
    QVERIFY(stopped >= 5 && stopped < 299);
    stopped_on(stopped);

    // Two seconds either side of frame 100: it ends on frame 150.
    app->refresh_preview(true, start(100));
    app->_invoke(UiAction::PlayAround);
    QTRY_VERIFY_WITH_TIMEOUT(!panel().playing(), 20000);
    QCOMPARE(app->cur_frame, 150);
    // A range selected in its list plays whole and ends on its last frame.
    app->rules->add_range(start(200), start(210));
    app->ranges_box->item(0)->setSelected(true);
    app->_invoke(UiAction::PlayAround);
    stopped_on(209);
  }

  // Any key or click that moves the frame while it plays ends playing on the
  // frame it moved to.
  void a_move_of_the_frame_stops_playing_there() {
    load_index();
    silent_playback();
    app->rules->add_point(start(200));
    // Keys act once the key has been handled, when the frame on show may be
    // another: the steps by one frame or 0.1 s are asked for at once.
    const auto key = [this](Qt::Key k) { return [this, k] { QTest::keyClick(app.get(), k); }; };
    const auto now = [this](UiAction a) { return [this, a] { app->_invoke(a); }; };
    const int track_x = 300;
    const struct {
      const char* what;
      std::function<void()> move;
      std::function<std::int64_t(std::int64_t)> lands;  // from the frame on show
    } moves[] = {
        {"+1 frame", now(UiAction::NudgeFrameForward), [](std::int64_t at) { return at + 1; }},
        {"-1 frame", now(UiAction::NudgeFrameBack), [](std::int64_t at) { return at - 1; }},
        {"+0.1 s", now(UiAction::NudgeTimeForward),
         [this](std::int64_t at) { return app->timeline.nearest(start(at) + 0.1); }},
        {"Home", key(Qt::Key_Home), [](std::int64_t) { return std::int64_t(0); }},
        {"End", key(Qt::Key_End), [](std::int64_t) { return std::int64_t(299); }},
        {"PageDown", key(Qt::Key_PageDown), [](std::int64_t at) { return (at / 50 + 1) * 50; }},
        {"]", key(Qt::Key_BracketRight), [](std::int64_t) { return std::int64_t(200); }},
        {"a click on the track", [&] { drag(&track(), {double(track_x)}, film_y()); },
         [&](std::int64_t) { return track().scale().frame_at(track_x); }},
        {"a typed time", [this] {
           app->time_entry->setText("00:09.000");
           app->_invoke(UiAction::RefreshPreview);  // as Enter in the entry does
         }, [](std::int64_t) { return std::int64_t(225); }},
    };
    for (const auto& m : moves) {
      qInfo() << m.what;
      app->refresh_preview(true, start(100));
      app->_invoke(UiAction::PlayPause);
      QTRY_VERIFY_WITH_TIMEOUT(app->cur_frame >= 103, 20000);
      const std::int64_t at = app->cur_frame;
      m.move();
      stopped_on(m.lands(at));
      if (QTest::currentTestFailed()) return;
      QTest::qWait(200);  // news of the stopped run, if any came, moved nothing
      QCOMPARE(app->cur_frame, m.lands(at));
    }
  }

  // Through the program's own sound output, SDL2, on its "disk" driver,
  // which takes the sound at a device's pace with no device: Shift+P plays
  // two seconds either side of frame 100 and the window ends on frame 150.
  void playback_through_the_sound_output_stops_on_a_frame() {
    const vidprune::testing::ScratchDir scratch("disk-audio");
    const QString heard = QString::fromStdString(scratch.file("heard.raw"));
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", heard.toLocal8Bit());
    load_index();
    app->refresh_preview(true, start(100));
    QTRY_VERIFY_WITH_TIMEOUT(app->preview->latest_shown(), 20000);
    QTest::keyClick(app.get(), Qt::Key_P, Qt::ShiftModifier);
    QTRY_VERIFY(panel().playing());
    stopped_on(150);
    if (QTest::currentTestFailed()) return;
    app.reset();  // the device closed, its file written
    // The four seconds went through the device.
    QVERIFY(QFileInfo(heard).size() >= 4 * vidprune::AudioOutput::RATE * vidprune::AudioOutput::CHANNELS * 2);
  }

  void ctrl_wheel_zooms_about_the_pointer_and_the_control_follows() {
    load_index();
    const double before = track().scale().per_frame();
    const QPointF at(200, film_y());
    const std::int64_t under = track().scale().frame_at(at.x());
    QWheelEvent wheel(at, track().mapToGlobal(at), {}, {0, 480}, Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&track(), &wheel);
    QVERIFY(track().scale().per_frame() > before * 2);
    QCOMPARE(track().scale().frame_at(at.x()), under);
    QVERIFY(panel().zoom->value() > 0);
    panel().zoom->setValue(vidprune::TimelinePanel::ZOOM_STEPS);
    QCOMPARE(track().scale().per_frame(), vidprune::TimelineScale::MAX_PER_FRAME);
  }

  void the_preview_fills_its_pane() {
    LOAD_AND_WAIT(app, fixture("wide1080.mp4"));
    const QSize label = app->preview_label->size();
    QTRY_VERIFY_WITH_TIMEOUT(app->preview->box() == (vidprune::Size{label.width(), label.height()}), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(vidprune::testing::preview_shown(*app) && app->preview->_last_im()->width > 480, 20000);
    const auto& im = *app->preview->_last_im();
    QVERIFY(im.width <= label.width() && im.height <= label.height());
    QVERIFY(im.width == label.width() || im.height == label.height());
    QVERIFY(std::abs(double(im.width) / im.height - 16.0 / 9.0) < 0.02);
  }
};

QTEST_MAIN(TimelineTest)
#include "test_timeline.moc"
