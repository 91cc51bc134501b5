/*
 * Builds an options dialog whose pages are chosen by a bit mask. Each requested page is created,
 * filled through LoadReference, and placed either in a tab widget or on its own. The sensor page
 * appears only when the measure object has a sensor. accept() calls SaveReference on the pages
 * that were built before closing. The display page is created here but neither loaded nor saved.
 */
#include "shell/optiondialog.h"

#include "measure/measure.h"
#include "platform/eventwait.h"
#include "sensors/sensor.h"
#include "shell/displaypage.h"
#include "shell/languagepage.h"
#include "shell/markerstyle.h"
#include "shell/measurepage.h"
#include "shell/referencepage.h"
#include "shell/sensorpage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const char kDialogStyle[] = "background-color:#202020;color:#ffffff";
const char kTabStyle[] = "QTabWidget::pane {border: 1px solid #505050;} QTabBar::tab:selected "
                         "{background: #505050; }  QTabBar::tab:!selected {background: #303030;}";

// Counts the set bits by clearing the lowest one on each pass. For example, 1010 becomes 1000 and
// then 0, which gives a count of 2.
int setBits(int mask)
{
    int count = 0;
    for (unsigned v = unsigned(mask); v; v &= v - 1)
        ++count;
    return count;
}

} // namespace

OptionDialog::OptionDialog(int pages, Measure* measure, int screenCount, QWidget* parent)
    : QDialog(parent)
    , measure(measure)
{
    setAutoFillBackground(true);
    createPages(pages, screenCount);
    setWindowTitle(tr("Options"));
    setStyleSheet(withMarkerStyle(kDialogStyle));
}

void OptionDialog::createPages(int pages, int screenCount)
{
    // Tabs by the mask, not by the pages actually built: a sensor page asked for without a
    // driver leaves its place empty.
    if (setBits(pages) >= 2) {
        tabWidget = new QTabWidget(this);
        tabWidget->setStyleSheet(kTabStyle);
    }
    QWidget* only = nullptr;
    // With one page requested, place keeps it in only. If that page was the sensor page and no
    // sensor exists, only stays null and the dialog shows just the buttons.
    auto place = [&](QWidget* page, const QString& title) {
        if (tabWidget)
            tabWidget->addTab(page, title);
        else
            only = page;
    };

    if (pages & ReferencePageBit) {
        referencePage = new ReferencePage(this);
        referencePage->LoadReference();
        place(referencePage, tr("Reference"));
    }
    // measure may be null, and then the sensor page is skipped; the measure page still receives
    // the null pointer.
    CSensor* sensor = measure ? measure->sensor() : nullptr;
    if ((pages & SensorPageBit) && sensor) {
        sensorPage = new SensorPage(measure, sensor, measure->sensorType(), this);
        sensorPage->LoadReference();
        place(sensorPage, sensor->name);
    }
    if (pages & MeasurePageBit) {
        measurePage = new MeasurePage(this, measure);
        measurePage->LoadReference();
        place(measurePage, tr("Measure"));
    }
    if (pages & LanguagePageBit) {
        languagePage = new LanguagePage(this);
        languagePage->LoadReference();
        place(languagePage, tr("Language"));
    }
    if (pages & DisplayPageBit) {
        displayPage = new DisplayPage(screenCount, this);
        place(displayPage, tr("Display"));
    }

    auto* ok = new QPushButton(tr("OK"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(ok, &QPushButton::clicked, this, &OptionDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A setting of the sensor page talks to the instrument: Cancel pressed while it waits stops it.
    platform::markStopControl(cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    if (tabWidget)
        layout->addWidget(tabWidget);
    else if (only)
        layout->addWidget(only);
    layout->addSpacing(10);
    layout->addLayout(buttons);
}

// Pages are saved in a fixed order, measure page first, and pages that were not built are skipped.
void OptionDialog::accept()
{
    if (measurePage)
        measurePage->SaveReference();
    if (referencePage)
        referencePage->SaveReference();
    if (sensorPage)
        sensorPage->SaveReference();
    if (languagePage)
        languagePage->SaveReference();
    QDialog::accept();
}
