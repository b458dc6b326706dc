// The drop-down list a panel opens under one of its buttons: a plain dialog holding one owner-drawn list box.
// The chosen entry's value goes to the owner as WM_APP+302; losing activation is WM_APP+301.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Collections.h"
#include "platform/window/AfxControls.h"
#include "platform/window/AfxDialog.h"

struct CToolBoxComboData {
    int nItemData = 0;
    CString strText;
};

using CToolBoxComboDataArray = CArray<CToolBoxComboData, CToolBoxComboData>;

class CToolBoxListBox : public CListBox {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
};

class CToolBoxComboBox : public CDialog {
public:
    CToolBoxComboBox();
    ~CToolBoxComboBox() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;

    void SetItems(CToolBoxComboDataArray* items, int value);
    void FillList(int value);
    void SelectItem(int value);
    void OnListSelChange();

    CToolBoxListBox m_listBox;
    CToolBoxComboDataArray m_arrItems;
};
