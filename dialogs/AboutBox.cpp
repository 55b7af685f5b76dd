// The About box, from its form description.
#include "dialogs/AboutBox.h"

TAboutForm::TAboutForm(TAboutForm*& self) : TForm(self) {
  LoadDescription("AboutForm");
  // Each pointer is looked up by name in the "AboutForm" description, so LoadDescription has to
  // run before these lookups.
  Panel1 = &Component<platform::TPanel>("Panel1");
  Image1 = &Component<platform::TImage>("Image1");
  Label1 = &Component<platform::TLabel>("Label1");
  Label2 = &Component<platform::TLabel>("Label2");
  Label3 = &Component<platform::TLabel>("Label3");
  Button1 = &Component<platform::TButton>("Button1");
  // DoCreate runs last, once all six pointers are set.
  DoCreate();
}

TAboutForm::~TAboutForm() {
  DoDestroy();
}
