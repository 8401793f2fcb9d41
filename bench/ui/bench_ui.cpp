// The section tree at scale: rebuilding it, deleting the first section,
// filtering it by a query key by key, and the start-up time for a large card
// file beside an empty one, in this process and in a new one.
#include "cardstore/cardfile.h"
#include "cardstore/cardkey.h"
#include "cardstore/cardtext.h"
#include "cardstore/search.h"
#include "fileutil/safefile.h"
#include "settings/settings.h"
#include "ui/dialogs/tform2.h"
#include "ui/mainwindow/keyvaleapplication.h"
#include "ui/mainwindow/tform1.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace keyvale;

namespace {

constexpr const char* kPassword = "bench";

// Groups of ten: a top-level section with a chain of nine below it; every
// other section recorded as expanded. Cards as users keep them, as in the
// core's benchmarks: ten rows each, some hidden, and notes.
karts_t makeTable(std::size_t n) {
    karts_t karts;
    karts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto parent = i % 10 == 0 ? 0 : static_cast<std::int32_t>(i);
        appendSection(karts, parent);
        tkart& section = karts.back();
        const std::string k = std::to_string(i + 1);
        section.name = "Раздел " + k;
        section.rows.clear();
        for (int r = 0; r < 10; ++r)
            section.rows.push_back({"Поле " + std::to_string(r),
                                    "значение " + k + "." + std::to_string(r),
                                    static_cast<std::uint8_t>(r % 3 == 0 ? kAttrHidden : 0)});
        section.notes = "Заметки к разделу " + k + "\nвторая строка";
        section.expanded = i % 2 == 0;
    }
    return karts;
}

// A program directory whose settings name a card file holding `n` sections
// (none at all for 0: a new card file).
struct ProgramDir {
    explicit ProgramDir(std::size_t n) {
        const std::string card = dir.path().toStdString() + "/my.kvn";
        writeSettings(dir.path().toStdString() + "/" + kSettingsFileName, firstRunSettings(card));
        if (n > 0)
            replaceFileSafely(card, encodeCardTable(makeTable(n), CardKey::legacy(kPassword)));
    }
    QTemporaryDir dir;
};

// Lets the view lay out its rows, as it does before painting.
void layOut(TForm1& form) {
    benchmark::DoNotOptimize(form.TreeView1->visualRect(form.TreeView1->model()->index(0, 0)));
}

// Rebuilds the tree and lays it out.
void rebuild(TForm1& form) {
    form.RebuildTree();
    layOut(form);
}

// Starts the program in `dir`, answering the password dialog at once.
std::unique_ptr<TForm1> startProgram(const QString& dir) {
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<TForm2*>(QApplication::activeModalWidget())) {
            answer.stop();
            d->Edit1->setText(QString::fromLatin1(kPassword));
            d->BitBtn1->click();
        }
    });
    answer.start();
    auto form = std::make_unique<TForm1>(dir);
    form->startUp();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) std::abort();
    return form;
}

void finish(std::unique_ptr<TForm1>& form) {
    form->stateForTesting().modified = false; // nothing of a benchmark is saved
    form->close();
    form.reset();
}

// 1,000 to 100,000 sections: the time should grow in step with the count.
void treeSizes(benchmark::internal::Benchmark* b) {
    b->Arg(1'000)
        ->Arg(10'000)
        ->Arg(100'000)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
}

void BM_RebuildTree(benchmark::State& state) {
    ProgramDir dir(0);
    auto form = startProgram(dir.dir.path());
    form->stateForTesting().karts = makeTable(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        rebuild(*form);
    state.SetComplexityN(state.range(0));
    finish(form);
}
BENCHMARK(BM_RebuildTree)->Apply(treeSizes);

// What deleting the first section does once it is confirmed: renumber, rebuild.
void BM_DeleteFirstSection(benchmark::State& state) {
    ProgramDir dir(0);
    auto form = startProgram(dir.dir.path());
    const karts_t table = makeTable(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        form->stateForTesting().karts = table;
        rebuild(*form);
        state.ResumeTiming();
        deleteSection(form->stateForTesting().karts, 0);
        rebuild(*form);
    }
    state.SetComplexityN(state.range(0));
    finish(form);
}
BENCHMARK(BM_DeleteFirstSection)->Apply(treeSizes);

// What the find field holds after each key of "раздел 1234".
QStringList keystrokes() {
    const QString query = QStringLiteral("раздел 1234");
    QStringList keys;
    for (int i = 1; i <= query.size(); ++i)
        keys << query.left(i);
    return keys;
}

// Typing "раздел 1234" into the find field one key at a time, over and over:
// each iteration is one keystroke, the tree filtered and laid out again. The
// first keys match every section, the last ones a handful.
void BM_FindKeystroke(benchmark::State& state) {
    ProgramDir dir(0);
    auto form = startProgram(dir.dir.path());
    form->stateForTesting().karts = makeTable(static_cast<std::size_t>(state.range(0)));
    rebuild(*form);
    form->EditFind1->trigger();
    const QStringList keys = keystrokes();
    qsizetype k = 0;
    for (auto _ : state) {
        form->FindEdit1->setText(keys[k]);
        k = (k + 1) % keys.size();
        layOut(*form);
    }
    form->FindClose();
    state.SetComplexityN(state.range(0));
    finish(form);
}
BENCHMARK(BM_FindKeystroke)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The same keys through the search alone, on an index made once as the
// filter makes it when it starts (BM_SearchIndexMake).
void BM_SearchIndexFind(benchmark::State& state) {
    const karts_t karts = makeTable(static_cast<std::size_t>(state.range(0)));
    const SearchIndex index(karts);
    std::vector<std::string> keys;
    for (const QString& key : keystrokes())
        keys.push_back(key.toStdString());
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.find(karts, keys[k]));
        k = (k + 1) % keys.size();
    }
}
BENCHMARK(BM_SearchIndexFind)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_SearchIndexMake(benchmark::State& state) {
    const karts_t karts = makeTable(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchIndex(karts));
}
BENCHMARK(BM_SearchIndexMake)->Arg(10'000)->Unit(benchmark::kMillisecond);

// From creating the window (password dialog answered at once) to the window
// shown, for an empty card file and for one of 10,000 sections.
void BM_StartUntilShown(benchmark::State& state) {
    ProgramDir dir(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto form = startProgram(dir.dir.path());
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        finish(form);
    }
}
BENCHMARK(BM_StartUntilShown)
    ->Arg(0)
    ->Arg(10'000)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The first argument that makes this program a window for BM_StartProcess.
constexpr const char* kWindowArg = "--start-window";

// From starting a new process of this program to its window usable: shown,
// the password answered, the tree laid out and the events of start-up done.
// The child says so on its standard output and then closes as the user does.
void BM_StartProcess(benchmark::State& state) {
    ProgramDir dir(static_cast<std::size_t>(state.range(0)));
    const QString self = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto t0 = std::chrono::steady_clock::now();
        child.start(self, {QString::fromLatin1(kWindowArg), dir.dir.path()});
        if (!child.waitForReadyRead(60'000)) std::abort();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (!child.waitForFinished(60'000) || child.exitCode() != 0) std::abort();
    }
}
BENCHMARK(BM_StartProcess)
    ->Arg(0)
    ->Arg(10'000)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The child of BM_StartProcess.
int runWindow(const QString& dir) {
    auto form = startProgram(dir);
    layOut(*form);
    QCoreApplication::processEvents();
    std::fputs("usable\n", stdout);
    std::fflush(stdout);
    finish(form);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    KeyvaleApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], kWindowArg) == 0) {
        app.installTranslations();
        return runWindow(QString::fromLocal8Bit(argv[2]));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
