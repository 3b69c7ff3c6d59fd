#pragma once
// KORALFLOPPY: the four steps that share the catalogue as a viewer set.
// Step 1 backs up the eleven data files into both backup folders, step 2
// copies them into the viewer folder, step 3 starts the viewer edition there
// (the data folder of this program stays where it is), step 4 runs the
// outside program that packs the set. Any step can be pressed at any time
// and as often as wanted; the window keeps no record of what was done. It has
// no close button: the window service's close command (Escape, or closing
// the frame) closes it.

#include "engine/widgets/window_services.h"

#include <array>

class QLabel;
class QPushButton;

namespace koral {

class KoralFloppyWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    // The declared size; the window grows where the font's texts would not
    // fit in it.
    static constexpr int WidthUnits = 337;
    static constexpr int HeightUnits = 132;
    static constexpr int ButtonWidthUnits = 120;
    static constexpr int ButtonHeightUnits = 14;
    // The buttons' control numbers, step 1 to step 4.
    static constexpr int FirstStepControl = 1;
    static constexpr const char* PackingProgram = "backup01.exe ";

    explicit KoralFloppyWindow(const ProcedureStart& start, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    QPushButton* stepButton(int step) const { return m_buttons[size_t(step - 1)]; }
    QLabel* stepLabel(int step) const { return m_labels[size_t(step - 1)]; }
    QLabel* explanation(int step) const { return m_explanations[size_t(step - 1)]; }
    QLabel* headerLine(int line) const { return m_header[size_t(line - 1)]; }
    QLabel* distributionLine() const { return m_distribution; }

    // The viewer program step 3 starts: the one the viewer folder holds,
    // else the one installed beside this program.
    static QString viewerProgram();

protected:
    void handleWindowEvent(WindowEvent event, int control) override;

private:
    std::array<QLabel*, 2> m_header{};
    std::array<QLabel*, 4> m_labels{};
    std::array<QPushButton*, 4> m_buttons{};
    std::array<QLabel*, 4> m_explanations{};
    QLabel* m_distribution = nullptr;
    QSize m_opening; // the declared size, larger where the texts need it

    void runStep(int step);
};

// Registers KORALFLOPPY: a further window on every start, each on a context
// of its own.
void registerKoralFloppy(WindowServices& services);

} // namespace koral
