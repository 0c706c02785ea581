#pragma once
// The fade ("Fade"): blends the finished frame towards a colour, frame x (1 - opacity) +
// colour x opacity, in two passes over the whole viewport (render layer 22). "appear" and
// "vanish" run the opacity up or down while the scene runs; in the editor a selected fade
// previews at full strength.
#include "scene/TNode.h"
#include "scene/TValueContainer.h"

class TNode_Fade : public TNode {
public:
    static void DeclareProperties(TPropertyTable<TNode_Fade>& t);

    TNode_Fade();
    ~TNode_Fade() override;
    // Copies the colour and the fade state; the copy keeps its own quad.
    TNode_Fade& operator=(const TNode_Fade& other);

    void Init() override;
    void Release() override;
    void OnServicesChanged() override;
    void Update(float dt) override;
    void Render() override;
    void OnStart() override;
    void OnStop() override;
    // "appear" and "vanish" (time in seconds, at least 0.01); the rest go to the base node.
    void Command(const char* name, int count, const TCommandParam* params) override;

    // The panel "IDD_Fade": colour sliders (channel = 0.01 x position) and the swatch that
    // opens the colour picker (TNode_FadePanel.cpp).
    void ShowPanel(bool show) override;
    void OnPanelEvent() override;
    void ApplyPanel() override;

    float R = 1, G = 1, B = 1;
    float Opacity = 0;
    bool FadingIn = false;
    float Rate = 1;
    int Quad = -1;

private:
    void MakeQuad();
    const void* QuadSource = nullptr;  // the buffer manager Quad belongs to
};
