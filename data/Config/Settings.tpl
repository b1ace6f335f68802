; Settings template: one section per page of the settings dialog, one key per setting.
; Each declaration holds FieldType, DefaultValue and, where useful, FieldWidth and FileExt.
; The dialog lists a page's keys from the last to the first, so each section is written in
; the reverse of the order in which its rows appear.
[Interfaccia]
CompressedUndo=FieldType=BOOL,DefaultValue=False
MinimizeOnClose=FieldType=BOOL,DefaultValue=True
ColoreSfondo=FieldType=COLOR,DefaultValue=16777215,FieldWidth=100
LimiteUndo=FieldType=INT,DefaultValue=9,FieldWidth=60
CheckVersion=FieldType=BOOL,DefaultValue=True
OnlyTray=FieldType=BOOL,DefaultValue=True
CloseOnDone=FieldType=BOOL,DefaultValue=False
MetaAutoUpdate=FieldType=BOOL,DefaultValue=False
AttributiMinimizzati=FieldType=BOOL,DefaultValue=False
MetaMinimizzati=FieldType=BOOL,DefaultValue=False
MostraBalloon=FieldType=BOOL,DefaultValue=True
MostraHint=FieldType=BOOL,DefaultValue=True
PreviewStrategy=FieldType=FIXEDCHOICE,DefaultValue=Stretch,FieldWidth=150
ScalaAnteprime=FieldType=BOOL,DefaultValue=True
DimAnteprime=FieldType=INT,DefaultValue=32,FieldWidth=60
Lingua=FieldType=FIXEDCHOICE,DefaultValue=Italiano,FieldWidth=150

[GestioneCattura]
DirectoryCattura=FieldType=DIRECTORY,FieldWidth=250
AlwaysSaveClipboard=FieldType=BOOL,DefaultValue=False
YPadWindow=FieldType=INT,DefaultValue=0,FieldWidth=60
XPadWindow=FieldType=INT,DefaultValue=0,FieldWidth=60
WindowCaptureMode=FieldType=FIXEDCHOICE,DefaultValue=Standard,FieldWidth=150
ScrollMode=FieldType=FIXEDCHOICE,DefaultValue=KEYBOARD,FieldWidth=150
ScrollBorderColor=FieldType=COLOR,DefaultValue=0,FieldWidth=100
ScrollBorderWidth=FieldType=INT,DefaultValue=0,FieldWidth=60
DelayEventi=FieldType=BOOL,DefaultValue=False
TipoDelay=FieldType=FIXEDCHOICE,DefaultValue=Sleep,FieldWidth=150
DelayCattura=FieldType=INT,DefaultValue=200,FieldWidth=60
KeyCatturaArea=FieldType=STRING,DefaultValue=(None),FieldWidth=120
KeyCatturaLente=FieldType=STRING,DefaultValue=Ctrl+F4,FieldWidth=120
KeyCatturaColore=FieldType=STRING,DefaultValue=Ctrl+F5,FieldWidth=120
KeyCatturaEventi=FieldType=STRING,DefaultValue=(None),FieldWidth=120
KeyCatturaSelezione=FieldType=STRING,DefaultValue=Ctrl+F11,FieldWidth=120
KeyCatturaOggetto=FieldType=STRING,DefaultValue=Ctrl+F10,FieldWidth=120
KeyCatturaFinestra=FieldType=STRING,DefaultValue=Ctrl+F9,FieldWidth=120
KeyCatturaDesktop=FieldType=STRING,DefaultValue=Ctrl+F8,FieldWidth=120
SalvaCursoreLente=FieldType=BOOL,DefaultValue=False
SalvaCursoreSelezione=FieldType=BOOL,DefaultValue=False
SalvaCursoreOggetto=FieldType=BOOL,DefaultValue=False
SalvaCursoreFinestra=FieldType=BOOL,DefaultValue=False
SalvaCursoreDesktop=FieldType=BOOL,DefaultValue=False

[Esportazione]
ReportPdf=FieldType=CHOICE,DefaultValue=%BogusValue%,FieldWidth=200
ImmagineInScala=FieldType=BOOL,DefaultValue=True
ImmagineProporzionale=FieldType=BOOL,DefaultValue=True

[Editor]
SeguiGriglia=FieldType=BOOL,DefaultValue=False
GrigliaY=FieldType=INT,DefaultValue=5,FieldWidth=60
GrigliaX=FieldType=INT,DefaultValue=5,FieldWidth=60

[Eventi]
FileToPlay=FieldType=FILE,FileExt=wav,FieldWidth=250
PlayOnCapture=FieldType=BOOL,DefaultValue=False
EvtCatturaArea=FieldType=STRING,FieldWidth=300
EvtCatturaBrowser=FieldType=STRING,FieldWidth=300
EvtCatturaLente=FieldType=STRING,FieldWidth=300
EvtCatturaScroll=FieldType=STRING,FieldWidth=300
EvtCatturaSelezione=FieldType=STRING,FieldWidth=300
EvtCatturaOggetto=FieldType=STRING,FieldWidth=300
EvtCatturaFinestra=FieldType=STRING,FieldWidth=300
EvtCatturaDesktop=FieldType=STRING,FieldWidth=300

[EMail]
UseTLS=FieldType=BOOL,DefaultValue=True
PortaSMTP=FieldType=STRING,FieldWidth=60
ServerSMTP=FieldType=STRING,FieldWidth=200
Password=FieldType=CRYPTEDSTRING,FieldWidth=150
Username=FieldType=STRING,FieldWidth=200
Mittente=FieldType=STRING,FieldWidth=200
