#pragma once

#include "OptionPage.h"

#include <lib/String.h>

#include <cstdint>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class THistoryComboBox;
class TPicturePanel;

// The preferences' Panel page: the texture behind the thumbnails, its
// colouring, and the selection and text colours. The colours and the
// strength are working values that no single control holds.
class TPanelPage : public TOptionPage
{
    Q_OBJECT

public:
    TPanelPage(QWidget *parent, TOptionControls &controls);

    // Colours are 0x00BBGGRR; each setter redraws what shows the value.
    int32_t GetTextureColour() const { return m_textureColour; }
    void SetTextureColour(int32_t colour);
    int32_t GetColourStrength() const { return m_colourStrength; }
    void SetColourStrength(int32_t strength);
    int32_t GetSelectionColour() const { return m_selectionColour; }
    void SetSelectionColour(int32_t colour);
    int32_t GetTextColour() const { return m_textColour; }
    void SetTextColour(int32_t colour);
    CString GetTextureFile() const;
    // A file that does not exist is shown as such and blocks Apply and OK.
    void SetTextureFile(const CString &file);

    // The texture file's history.
    void Load() override;
    bool CanApply() const override { return !m_textureError; }

    THistoryComboBox *PanelTextureCombo;
    QPushButton *TextureBrowseButton;
    QLabel *TextureFileErrorLabel;
    QSlider *IntensityTrackBar;
    TPicturePanel *TexturePreviewPanel;
    QPushButton *TextureColourButton;
    QLabel *TextureColourPanel;
    QPushButton *SelectionColourButton;
    QLabel *SelectionColourPanel;
    QPushButton *TextColourButton;
    QLabel *TextColourPanel;

    QTimer *Timer3;   // the texture preview, 250 ms after the last change

private:
    void Timer3Timer();
    void TextureBrowseButtonClick();
    void chooseColour(int32_t colour, void (TPanelPage::*setter)(int32_t));
    static void paintColourPanel(QLabel *panel, int32_t colour);

    int32_t m_textureColour = 0;
    int32_t m_colourStrength = 0;
    int32_t m_selectionColour = 0;
    int32_t m_textColour = 0;
    bool m_textureError = false;
};
