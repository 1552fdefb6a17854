<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Credits</source>
        <translation>&amp;Mitwirkende</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Tavrel 32 Version %5
Free software by the Tavrel 32 developers.
Keeps your desktop fresh all day.

Compile date: %1
Platform: %2
Pictures: %4

%3</source>
        <translation>Tavrel 32 Version %5
Freie Software der Tavrel-32-Entwickler.
Hält Ihren Desktop den ganzen Tag frisch.

Erstellt am: %1
Plattform: %2
Bilder: %4

%3</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>%1 version %2.%3, Build %4</source>
        <translation>%1 Version %2.%3, Build %4</translation>
    </message>
    <message>
        <source>Physical Memory:
   Total: %1, Free: %2
Virtual Memory:
   Total: %3, Free: %4</source>
        <translation>Arbeitsspeicher:
   Gesamt: %1, frei: %2
Auslagerungsspeicher:
   Gesamt: %3, frei: %4</translation>
    </message>
    <message>
        <source>Memory: Error</source>
        <translation>Speicher: Fehler</translation>
    </message>
</context>
<context>
    <name>CCreditsDlg</name>
    <message>
        <source>Credits</source>
        <translation>Mitwirkende</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Designed and Written by</source>
        <translation>Entworfen und geschrieben von</translation>
    </message>
    <message>
        <source>The Tavrel 32 developers</source>
        <translation>den Tavrel-32-Entwicklern</translation>
    </message>
    <message>
        <source>Testing and Advice</source>
        <translation>Tests und Rat</translation>
    </message>
    <message>
        <source>GoogleTest	unit tests</source>
        <translation>GoogleTest	Komponententests</translation>
    </message>
    <message>
        <source>Qt Test	window tests</source>
        <translation>Qt Test	Fenstertests</translation>
    </message>
    <message>
        <source>Xvfb and openbox	desktop tests</source>
        <translation>Xvfb und openbox	Desktoptests</translation>
    </message>
    <message>
        <source>Image Libraries</source>
        <translation>Bildbibliotheken</translation>
    </message>
    <message>
        <source>Many people and organizations contributed to the public-domain image libaries used in Tavrel 32.</source>
        <translation>Viele Menschen und Organisationen haben zu den freien Bildbibliotheken beigetragen, die Tavrel 32 verwendet.</translation>
    </message>
    <message>
        <source>Image Class Library</source>
        <translation>Klassenbibliothek</translation>
    </message>
    <message>
        <source>This program uses the work of the authors named above: the Independent JPEG Group&apos;s JPEG software with libjpeg-turbo, libpng, giflib, libwebp, librsvg with cairo, libavif, libjxl, libheif, zlib by Jean-loup Gailly and Mark Adler, and Qt.</source>
        <translation>Dieses Programm verwendet die Arbeit der oben genannten Autoren: die JPEG-Software der Independent JPEG Group mit libjpeg-turbo, libpng, giflib, libwebp, librsvg mit cairo, libavif, libjxl, libheif, zlib von Jean-loup Gailly und Mark Adler sowie Qt.</translation>
    </message>
    <message>
        <source>I would like to thank the authors of the image libraries for making them freely available.</source>
        <translation>Ich danke den Autoren der Bildbibliotheken dafür, dass sie sie frei zur Verfügung stellen.</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Start</translation>
    </message>
</context>
<context>
    <name>CFileNotFoundDlg</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>File %s no longer exists.

Do you want to leave it in the file list?</source>
        <translation>Die Datei %s gibt es nicht mehr.

Soll sie in der Dateiliste bleiben?</translation>
    </message>
    <message>
        <source>&amp;Leave</source>
        <translation>&amp;Behalten</translation>
    </message>
    <message>
        <source>Lea&amp;ve All</source>
        <translation>&amp;Alle behalten</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Remove &amp;All</source>
        <translation>Alle ent&amp;fernen</translation>
    </message>
</context>
<context>
    <name>CHotKeyField</name>
    <message>
        <source>Backspace</source>
        <translation>Rücktaste</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Leertaste</translation>
    </message>
    <message>
        <source>Page Up</source>
        <translation>Bild auf</translation>
    </message>
    <message>
        <source>Page Down</source>
        <translation>Bild ab</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Pos1</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Print Screen</source>
        <translation>Druck</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Einfg</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Entf</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Scroll Lock</source>
        <translation>Rollen</translation>
    </message>
    <message>
        <source>Num Del</source>
        <translation>Num Entf</translation>
    </message>
    <message>
        <source>Ctrl + </source>
        <translation>Strg + </translation>
    </message>
    <message>
        <source>Shift + </source>
        <translation>Umschalt + </translation>
    </message>
    <message>
        <source>Alt + </source>
        <translation>Alt + </translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
</context>
<context>
    <name>CPlainAboutDlg</name>
    <message>
        <source>About Tavrel 32</source>
        <translation>Über Tavrel 32</translation>
    </message>
    <message>
        <source>Dismiss Dialog</source>
        <translation>Dialog schließen</translation>
    </message>
    <message>
        <source>Display Program Credits</source>
        <translation>Mitwirkende am Programm zeigen</translation>
    </message>
    <message>
        <source>Program information: version, build date, platform and memory</source>
        <translation>Programminformationen: Version, Erstellungsdatum, Plattform und Speicher</translation>
    </message>
</context>
<context>
    <name>CProgressDlg</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Adding files...</source>
        <translation>Dateien werden hinzugefügt...</translation>
    </message>
</context>
<context>
    <name>CPropPageAppearance</name>
    <message>
        <source>Desktop</source>
        <translation>Desktop</translation>
    </message>
    <message>
        <source>Default Background Color</source>
        <translation>Standard-Hintergrundfarbe</translation>
    </message>
    <message>
        <source>Ch&amp;ange</source>
        <translation>Ä&amp;ndern</translation>
    </message>
    <message>
        <source>&amp;Scaling options</source>
        <translation>&amp;Skalierung</translation>
    </message>
</context>
<context>
    <name>CPropPageBmpInfo</name>
    <message>
        <source>Reading Image Data...</source>
        <translation>Bilddaten werden gelesen...</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>FEHLER</translation>
    </message>
    <message>
        <source>Filename:</source>
        <translation>Dateiname:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Auflösung:</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
</context>
<context>
    <name>CPropPageBmpOptions</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>&amp;Tiling Options</source>
        <translation>&amp;Kacheln</translation>
    </message>
    <message>
        <source>&amp;Always Tile</source>
        <translation>&amp;Immer kacheln</translation>
    </message>
    <message>
        <source>&amp;Never Tile</source>
        <translation>&amp;Nie kacheln</translation>
    </message>
    <message>
        <source>&amp;Scale to screen</source>
        <translation>An Bildschirm &amp;skalieren</translation>
    </message>
    <message>
        <source>F&amp;it</source>
        <translation>&amp;Einpassen</translation>
    </message>
    <message>
        <source>Fi&amp;ll</source>
        <translation>&amp;Füllen</translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>S&amp;tandard</translation>
    </message>
    <message>
        <source>&amp;Background Color</source>
        <translation>&amp;Hintergrundfarbe</translation>
    </message>
    <message>
        <source>De&amp;fault</source>
        <translation>Stan&amp;dard</translation>
    </message>
    <message>
        <source>C&amp;hange</source>
        <translation>Ände&amp;rn</translation>
    </message>
</context>
<context>
    <name>CPropPageHotkeys</name>
    <message>
        <source>Hot Keys</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>&amp;Next Wallpaper Hotkey</source>
        <translation>Tastenkürzel für &amp;nächste Datei</translation>
    </message>
    <message>
        <source>&amp;Previous Wallpaper Hotkey</source>
        <translation>Tastenkürzel für &amp;vorherige Datei</translation>
    </message>
    <message>
        <source>&amp;Use Windows Keyboard Hotkeys</source>
        <translation>&amp;Windows-Tastenkürzel verwenden</translation>
    </message>
    <message>
        <source>Next Wallpaper File
Previous Wallpaper File</source>
        <translation>Nächste Hintergrunddatei
Vorherige Hintergrunddatei</translation>
    </message>
</context>
<context>
    <name>CPropPageJpeg</name>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>&amp;JPEG Conversion</source>
        <translation>&amp;JPEG-Umwandlung</translation>
    </message>
</context>
<context>
    <name>CPropPageOptions</name>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
</context>
<context>
    <name>CPropPageWallpaperOpts</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Change Interval</source>
        <translation>Wechselintervall</translation>
    </message>
    <message>
        <source>&amp;Hours</source>
        <translation>&amp;Stunden</translation>
    </message>
    <message>
        <source>&amp;Minutes</source>
        <translation>&amp;Minuten</translation>
    </message>
    <message>
        <source>Secon&amp;ds</source>
        <translation>Se&amp;kunden</translation>
    </message>
    <message>
        <source>Change &amp;Order</source>
        <translation>&amp;Reihenfolge</translation>
    </message>
    <message>
        <source>The valid range for hours is 0 through 23</source>
        <translation>Die Stunden müssen zwischen 0 und 23 liegen</translation>
    </message>
    <message>
        <source>The valid range for minutes is 0 through 59</source>
        <translation>Die Minuten müssen zwischen 0 und 59 liegen</translation>
    </message>
    <message>
        <source>The valid range for seconds is 0 through 59</source>
        <translation>Die Sekunden müssen zwischen 0 und 59 liegen</translation>
    </message>
    <message>
        <source>There must be at least one second between wallpaper changes</source>
        <translation>Zwischen zwei Hintergrundwechseln muss mindestens eine Sekunde liegen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>CPropertyPage</name>
    <message>
        <source>M&amp;inimize to system tray</source>
        <translation>In den &amp;Infobereich minimieren</translation>
    </message>
    <message>
        <source>&amp;Hide when minimized</source>
        <translation>Beim Minimieren &amp;ausblenden</translation>
    </message>
    <message>
        <source>Start in s&amp;ystem tray</source>
        <translation>Im Info&amp;bereich starten</translation>
    </message>
    <message>
        <source>&amp;Start minimized</source>
        <translation>&amp;Minimiert starten</translation>
    </message>
    <message>
        <source>&amp;Keep window on top</source>
        <translation>Fenster immer im &amp;Vordergrund</translation>
    </message>
    <message>
        <source>Sho&amp;w toolbar</source>
        <translation>&amp;Symbolleiste anzeigen</translation>
    </message>
    <message>
        <source>Show toolti&amp;ps</source>
        <translation>&amp;Quickinfos anzeigen</translation>
    </message>
    <message>
        <source>&amp;Turn off &quot;Exit&quot; confirmation</source>
        <translation>&amp;Rückfrage beim Beenden abschalten</translation>
    </message>
    <message>
        <source>&amp;Don&apos;t test file existence on File|Open</source>
        <translation>Bei Datei|Öffnen nicht auf &amp;fehlende Dateien prüfen</translation>
    </message>
    <message>
        <source>&amp;File menu banner</source>
        <translation>Ba&amp;nner im Menü Datei</translation>
    </message>
    <message>
        <source>&amp;Menu hints in title-bar</source>
        <translation>Menü&amp;hinweise in der Titelleiste</translation>
    </message>
    <message>
        <source>&amp;Bitmap background in &quot;About&quot; dialog</source>
        <translation>Bildhin&amp;tergrund im Dialog „Über“</translation>
    </message>
    <message>
        <source>Start Tavrel 32 when I log in</source>
        <translation>Tavrel 32 beim Anmelden starten</translation>
    </message>
    <message>
        <source>&amp;Random</source>
        <translation>&amp;Zufällig</translation>
    </message>
    <message>
        <source>In Se&amp;quence</source>
        <translation>Der Reihe &amp;nach</translation>
    </message>
    <message>
        <source>Change &amp;wallpaper at startup</source>
        <translation>&amp;Hintergrund beim Start wechseln</translation>
    </message>
    <message>
        <source>&amp;Tile images smaller than ½ of screen height or width</source>
        <translation>Bilder &amp;kleiner als ½ der Bildschirmhöhe oder -breite kacheln</translation>
    </message>
    <message>
        <source>&amp;No default scaling</source>
        <translation>Keine Standardskalier&amp;ung</translation>
    </message>
    <message>
        <source>Scale all &amp;images</source>
        <translation>&amp;Alle Bilder skalieren</translation>
    </message>
    <message>
        <source>Sca&amp;le images smaller than ½ of screen height or width</source>
        <translation>Bilder k&amp;leiner als ½ der Bildschirmhöhe oder -breite skalieren</translation>
    </message>
    <message>
        <source>Scale &amp;proportional images only</source>
        <translation>Nur &amp;proportionale Bilder skalieren</translation>
    </message>
    <message>
        <source>&amp;Fit all images to the screen</source>
        <translation>Alle Bilder in den Bildschirm &amp;einpassen</translation>
    </message>
    <message>
        <source>Fill the scr&amp;een with all images</source>
        <translation>Bildschirm mit allen Bildern &amp;füllen</translation>
    </message>
    <message>
        <source>No Dithering (2&amp;4bit/16M colors)</source>
        <translation>Kein Dithering (2&amp;4 Bit/16 Mio. Farben)</translation>
    </message>
    <message>
        <source>Convert to &amp;Grayscale</source>
        <translation>In &amp;Graustufen umwandeln</translation>
    </message>
    <message>
        <source>Dither to 2&amp;56 colors</source>
        <translation>Dithering auf 2&amp;56 Farben</translation>
    </message>
    <message>
        <source>A different &amp;picture on each monitor</source>
        <translation>Ein anderes &amp;Bild auf jedem Monitor</translation>
    </message>
</context>
<context>
    <name>CQuickFindDlg</name>
    <message>
        <source>Pattern to search for</source>
        <translation>Suchmuster</translation>
    </message>
    <message>
        <source>Number of wallpaper files that match this pattern</source>
        <translation>Anzahl der Hintergrunddateien, die zum Muster passen</translation>
    </message>
    <message>
        <source>%1 Matches</source>
        <translation>%1 Treffer</translation>
    </message>
    <message>
        <source>1 Match</source>
        <translation>1 Treffer</translation>
    </message>
</context>
<context>
    <name>CScanDisksDlg</name>
    <message>
        <source>Scan Disks</source>
        <translation>Laufwerke durchsuchen</translation>
    </message>
    <message>
        <source>&amp;Drive and directory</source>
        <translation>&amp;Laufwerk und Verzeichnis</translation>
    </message>
    <message>
        <source>Drive and directory</source>
        <translation>Laufwerk und Verzeichnis</translation>
    </message>
    <message>
        <source>S&amp;earch Directory:</source>
        <translation>Such&amp;verzeichnis:</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
    <message>
        <source>Se&amp;arch for...</source>
        <translation>Such&amp;en nach...</translation>
    </message>
    <message>
        <source>BM&amp;P files</source>
        <translation>BM&amp;P-Dateien</translation>
    </message>
    <message>
        <source>&amp;JPG files</source>
        <translation>&amp;JPG-Dateien</translation>
    </message>
    <message>
        <source>P&amp;NG files</source>
        <translation>P&amp;NG-Dateien</translation>
    </message>
    <message>
        <source>&amp;GIF files</source>
        <translation>&amp;GIF-Dateien</translation>
    </message>
    <message>
        <source>C&amp;ustom</source>
        <translation>&amp;Benutzerdefiniert</translation>
    </message>
    <message>
        <source>Files found:</source>
        <translation>Gefundene Dateien:</translation>
    </message>
    <message>
        <source>Scanning Directory</source>
        <translation>Durchsuchtes Verzeichnis</translation>
    </message>
    <message>
        <source>&amp;Scan</source>
        <translation>&amp;Suchen</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>Abbre&amp;chen</translation>
    </message>
    <message>
        <source>Search for JPEG files</source>
        <translation>Nach JPEG-Dateien suchen</translation>
    </message>
    <message>
        <source>Search for PNG files</source>
        <translation>Nach PNG-Dateien suchen</translation>
    </message>
    <message>
        <source>Search for GIF files</source>
        <translation>Nach GIF-Dateien suchen</translation>
    </message>
    <message>
        <source>Search for BMP files</source>
        <translation>Nach BMP-Dateien suchen</translation>
    </message>
    <message>
        <source>The directory being scanned</source>
        <translation>Das Verzeichnis, das gerade durchsucht wird</translation>
    </message>
    <message>
        <source>Number of wallpaper files found</source>
        <translation>Anzahl der gefundenen Hintergrunddateien</translation>
    </message>
    <message>
        <source>Close the dialog, save changes</source>
        <translation>Dialog schließen, Änderungen speichern</translation>
    </message>
    <message>
        <source>Close the dialog, don&apos;t save changes</source>
        <translation>Dialog schließen, Änderungen verwerfen</translation>
    </message>
    <message>
        <source>Commence scanning</source>
        <translation>Suche beginnen</translation>
    </message>
    <message>
        <source>Available drives</source>
        <translation>Verfügbare Laufwerke</translation>
    </message>
    <message>
        <source>Set the directory to begin scanning in</source>
        <translation>Das Verzeichnis wählen, in dem die Suche beginnt</translation>
    </message>
    <message>
        <source>The directory to begin scanning in</source>
        <translation>Das Verzeichnis, in dem die Suche beginnt</translation>
    </message>
    <message>
        <source>Sto&amp;p</source>
        <translation>&amp;Anhalten</translation>
    </message>
    <message>
        <source>Press &quot;Escape&quot; or click &quot;Stop&quot; to interrupt.</source>
        <translation>Zum Unterbrechen „Esc“ drücken oder auf „Anhalten“ klicken.</translation>
    </message>
    <message>
        <source>Do you want to stop looking for image files?</source>
        <translation>Soll die Suche nach Bilddateien beendet werden?</translation>
    </message>
</context>
<context>
    <name>CSelectDirDlg</name>
    <message>
        <source>Select Directory</source>
        <translation>Verzeichnis wählen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Directory:</source>
        <translation>&amp;Verzeichnis:</translation>
    </message>
    <message>
        <source>%1 is not on %2.
Choose a directory on %2.</source>
        <translation>%1 liegt nicht auf %2.
Wählen Sie ein Verzeichnis auf %2.</translation>
    </message>
    <message>
        <source>This directory</source>
        <translation>Dieses Verzeichnis</translation>
    </message>
</context>
<context>
    <name>CThumbnail</name>
    <message>
        <source>Unable to convert JPEG image</source>
        <translation>Das JPEG-Bild kann nicht umgewandelt werden</translation>
    </message>
    <message>
        <source>Unable to convert GIF image</source>
        <translation>Das GIF-Bild kann nicht umgewandelt werden</translation>
    </message>
    <message>
        <source>Unable to convert PNG image</source>
        <translation>Das PNG-Bild kann nicht umgewandelt werden</translation>
    </message>
    <message>
        <source>Unable to convert WebP image</source>
        <translation>Das WebP-Bild kann nicht umgewandelt werden</translation>
    </message>
    <message>
        <source>Unable to convert SVG image</source>
        <translation>Das SVG-Bild kann nicht umgewandelt werden</translation>
    </message>
    <message>
        <source>Unable to convert AVIF image</source>
        <translation>Das AVIF-Bild kann nicht umgewandelt werden</translation>
    </message>
    <message>
        <source>Unable to convert JPEG XL image</source>
        <translation>Das JPEG-XL-Bild kann nicht umgewandelt werden</translation>
    </message>
    <message>
        <source>Unable to convert HEIF image</source>
        <translation>Das HEIF-Bild kann nicht umgewandelt werden</translation>
    </message>
    <message>
        <source>Thumbnail
unavailable</source>
        <translation>Keine
Vorschau</translation>
    </message>
</context>
<context>
    <name>CWallpaperDlg</name>
    <message>
        <source>Create a New Wallpaper List (Ctrl+N)</source>
        <translation>Neue Hintergrundliste anlegen (Ctrl+N)</translation>
    </message>
    <message>
        <source>Open an Existing Wallpaper List (Ctrl+O)</source>
        <translation>Vorhandene Hintergrundliste öffnen (Ctrl+O)</translation>
    </message>
    <message>
        <source>Save the Current Wallpaper List (Ctrl+S)</source>
        <translation>Aktuelle Hintergrundliste speichern (Ctrl+S)</translation>
    </message>
    <message>
        <source>Add Wallpaper Files to List (Ins)</source>
        <translation>Hintergrunddateien zur Liste hinzufügen (Ins)</translation>
    </message>
    <message>
        <source>Remove Selected Wallpaper Files from List (Del)</source>
        <translation>Ausgewählte Hintergrunddateien aus der Liste entfernen (Del)</translation>
    </message>
    <message>
        <source>Set Current File as Wallpaper (Enter)</source>
        <translation>Aktuelle Datei als Hintergrund festlegen (Enter)</translation>
    </message>
    <message>
        <source>Set Previous Wallpaper File as Wallpaper (Ctrl+P)</source>
        <translation>Vorherige Hintergrunddatei als Hintergrund festlegen (Ctrl+P)</translation>
    </message>
    <message>
        <source>Set Next Wallpaper File as Wallpaper (Ctrl+X)</source>
        <translation>Nächste Hintergrunddatei als Hintergrund festlegen (Ctrl+X)</translation>
    </message>
    <message>
        <source>File Properties (Alt+Enter)</source>
        <translation>Dateieigenschaften (Alt+Enter)</translation>
    </message>
    <message>
        <source>Program Preferences</source>
        <translation>Programmeinstellungen</translation>
    </message>
    <message>
        <source>Wallpaper list</source>
        <translation>Hintergrundliste</translation>
    </message>
    <message>
        <source>Time Left
%1</source>
        <translation>Restzeit
%1</translation>
    </message>
    <message>
        <source>Time Remaining Until Next Change</source>
        <translation>Verbleibende Zeit bis zum nächsten Wechsel</translation>
    </message>
    <message>
        <source>Full Pathname</source>
        <translation>Vollständiger Pfad</translation>
    </message>
    <message>
        <source>Current Wallpaper: %1</source>
        <translation>Aktueller Hintergrund: %1</translation>
    </message>
    <message>
        <source>&amp;Restore Window</source>
        <translation>Fenster &amp;wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Preferences</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>Next &amp;Wallpaper File</source>
        <translation>&amp;Nächste Hintergrunddatei</translation>
    </message>
    <message>
        <source>Pre&amp;vious Wallpaper File</source>
        <translation>&amp;Vorherige Hintergrunddatei</translation>
    </message>
    <message>
        <source>Hide desktop &amp;icons</source>
        <translation>Desktop-&amp;Symbole ausblenden</translation>
    </message>
    <message>
        <source>&amp;Suspend</source>
        <translation>&amp;Anhalten</translation>
    </message>
    <message>
        <source>&amp;Clear wallpaper</source>
        <translation>Hintergrundbild lee&amp;ren</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>This program will not operate under 16-bit Windows</source>
        <translation>Dieses Programm läuft nicht unter 16-Bit-Windows</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>The settings could not be saved:
%1</source>
        <translation>Die Einstellungen konnten nicht gespeichert werden:
%1</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>If you exit, Tavrel 32 will be disabled

Do you want to exit?</source>
        <translation>Wenn Sie das Programm beenden, wechselt Tavrel 32 keine Hintergründe mehr

Möchten Sie es beenden?</translation>
    </message>
    <message>
        <source>Do you want to save your current wallpaper list before exiting?</source>
        <translation>Möchten Sie Ihre aktuelle Hintergrundliste vor dem Beenden speichern?</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Adding wallpaper files...</source>
        <translation>Hintergrunddateien werden hinzugefügt...</translation>
    </message>
    <message>
        <source>Add Wallpaper Files</source>
        <translation>Hintergrunddateien hinzufügen</translation>
    </message>
    <message>
        <source>Image Files (*.bmp *.jpg *.jpeg *.jpe *.gif *.png *.webp *.svg *.svgz *.avif *.jxl *.heic *.heif *.hif)</source>
        <translation>Bilddateien (*.bmp *.jpg *.jpeg *.jpe *.gif *.png *.webp *.svg *.svgz *.avif *.jxl *.heic *.heif *.hif)</translation>
    </message>
    <message>
        <source>Bitmap Files (*.bmp)</source>
        <translation>Bitmap-Dateien (*.bmp)</translation>
    </message>
    <message>
        <source>JPEG Files (*.jpg *.jpeg *.jpe)</source>
        <translation>JPEG-Dateien (*.jpg *.jpeg *.jpe)</translation>
    </message>
    <message>
        <source>GIF Files (*.gif)</source>
        <translation>GIF-Dateien (*.gif)</translation>
    </message>
    <message>
        <source>PNG Files (*.png)</source>
        <translation>PNG-Dateien (*.png)</translation>
    </message>
    <message>
        <source>WebP Files (*.webp)</source>
        <translation>WebP-Dateien (*.webp)</translation>
    </message>
    <message>
        <source>SVG Files (*.svg *.svgz)</source>
        <translation>SVG-Dateien (*.svg *.svgz)</translation>
    </message>
    <message>
        <source>AVIF Files (*.avif)</source>
        <translation>AVIF-Dateien (*.avif)</translation>
    </message>
    <message>
        <source>JPEG XL Files (*.jxl)</source>
        <translation>JPEG-XL-Dateien (*.jxl)</translation>
    </message>
    <message>
        <source>HEIF Files (*.heic *.heif *.hif)</source>
        <translation>HEIF-Dateien (*.heic *.heif *.hif)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>&amp;New	Ctrl+N</source>
        <translation>&amp;Neu	Ctrl+N</translation>
    </message>
    <message>
        <source>&amp;Open...	Ctrl+O</source>
        <translation>Ö&amp;ffnen...	Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Save	Ctrl+S</source>
        <translation>&amp;Speichern	Ctrl+S</translation>
    </message>
    <message>
        <source>Save &amp;as...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Set as &amp;wallpaper	Enter</source>
        <translation>Als Hinter&amp;grund festlegen	Enter</translation>
    </message>
    <message>
        <source>S&amp;can disks...</source>
        <translation>Laufwerke &amp;durchsuchen...</translation>
    </message>
    <message>
        <source>N&amp;ext wallpaper file	Ctrl+X</source>
        <translation>Nä&amp;chste Hintergrunddatei	Ctrl+X</translation>
    </message>
    <message>
        <source>&amp;Previous wallpaper file	Ctrl+P</source>
        <translation>&amp;Vorherige Hintergrunddatei	Ctrl+P</translation>
    </message>
    <message>
        <source>E&amp;xit	Alt+F4</source>
        <translation>&amp;Beenden	Alt+F4</translation>
    </message>
    <message>
        <source>The help pages of Tavrel 32 are not installed.

They belong in share/tavrel32/help beside the program.</source>
        <translation>Die Hilfeseiten von Tavrel 32 sind nicht installiert.

Sie gehören nach share/tavrel32/help neben dem Programm.</translation>
    </message>
    <message>
        <source>No web browser could be started to show the help.

The help page is:
%1</source>
        <translation>Es konnte kein Webbrowser gestartet werden, um die Hilfe zu zeigen.

Die Hilfeseite ist:
%1</translation>
    </message>
    <message>
        <source>%1 files selected</source>
        <translation>%1 Dateien ausgewählt</translation>
    </message>
    <message>
        <source>The operating system is out of memory or resources. </source>
        <translation>Das Betriebssystem hat keinen Speicher oder keine Ressourcen mehr. </translation>
    </message>
    <message>
        <source>The specified file was not found. </source>
        <translation>Die angegebene Datei wurde nicht gefunden. </translation>
    </message>
    <message>
        <source>The specified path was not found. </source>
        <translation>Der angegebene Pfad wurde nicht gefunden. </translation>
    </message>
    <message>
        <source>The .EXE file is invalid (non-Win32 .EXE or error in .EXE image). </source>
        <translation>Die .EXE-Datei ist ungültig (keine Win32-.EXE oder Fehler im .EXE-Abbild). </translation>
    </message>
    <message>
        <source>The operating system denied access to the specified file. </source>
        <translation>Das Betriebssystem hat den Zugriff auf die angegebene Datei verweigert. </translation>
    </message>
    <message>
        <source>The filename association is incomplete or invalid. </source>
        <translation>Die Verknüpfung des Dateityps ist unvollständig oder ungültig. </translation>
    </message>
    <message>
        <source>The DDE transaction could not be completed because other DDE transactions were being processed. </source>
        <translation>Der DDE-Vorgang konnte nicht abgeschlossen werden, weil andere DDE-Vorgänge bearbeitet wurden. </translation>
    </message>
    <message>
        <source>The DDE transaction failed. </source>
        <translation>Der DDE-Vorgang ist fehlgeschlagen. </translation>
    </message>
    <message>
        <source>The DDE transaction could not be completed because the request timed out. </source>
        <translation>Der DDE-Vorgang konnte nicht abgeschlossen werden, weil die Anfrage zu lange gedauert hat. </translation>
    </message>
    <message>
        <source>There is no application associated with the given filename extension. </source>
        <translation>Mit dieser Dateiendung ist kein Programm verknüpft. </translation>
    </message>
    <message>
        <source>There was not enough memory to complete the operation. </source>
        <translation>Für diesen Vorgang war nicht genug Speicher vorhanden. </translation>
    </message>
    <message>
        <source>A sharing violation occurred. </source>
        <translation>Es ist eine Freigabeverletzung aufgetreten. </translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>
...and 1 other file</source>
        <translation>
...und 1 weitere Datei</translation>
    </message>
    <message>
        <source>
...and %1 other files</source>
        <translation>
...und %1 weitere Dateien</translation>
    </message>
    <message>
        <source>This file is on a disk without a trash:</source>
        <translation>Diese Datei liegt auf einem Datenträger ohne Papierkorb:</translation>
    </message>
    <message>
        <source>These %1 files are on a disk without a trash:</source>
        <translation>Diese %1 Dateien liegen auf einem Datenträger ohne Papierkorb:</translation>
    </message>
    <message>
        <source>

Delete it permanently?</source>
        <translation>

Endgültig löschen?</translation>
    </message>
    <message>
        <source>

Delete them permanently?</source>
        <translation>

Endgültig löschen?</translation>
    </message>
    <message>
        <source>Are you sure you want to permanently delete this file?

This will PERMANENTLY delete the original file from your drive!

Choose Edit|Remove file to remove files from the list only.</source>
        <translation>Möchten Sie diese Datei wirklich endgültig löschen?

Die Originaldatei wird ENDGÜLTIG von Ihrem Laufwerk gelöscht!

Wählen Sie Bearbeiten|Datei entfernen, um Dateien nur aus der Liste zu nehmen.</translation>
    </message>
    <message>
        <source>Confirm File Delete</source>
        <translation>Löschen der Datei bestätigen</translation>
    </message>
    <message>
        <source>Are you sure you want to permanently delete these %1 files?

This will PERMANENTLY delete the original files from your drive!

Choose Edit|Remove files to remove files from the list only.</source>
        <translation>Möchten Sie diese %1 Dateien wirklich endgültig löschen?

Die Originaldateien werden ENDGÜLTIG von Ihrem Laufwerk gelöscht!

Wählen Sie Bearbeiten|Dateien entfernen, um Dateien nur aus der Liste zu nehmen.</translation>
    </message>
    <message>
        <source>Confirm Multiple File Delete</source>
        <translation>Löschen mehrerer Dateien bestätigen</translation>
    </message>
    <message>
        <source>This file could not be deleted and stays in the list:</source>
        <translation>Diese Datei konnte nicht gelöscht werden und bleibt in der Liste:</translation>
    </message>
    <message>
        <source>These files could not be deleted and stay in the list:</source>
        <translation>Diese Dateien konnten nicht gelöscht werden und bleiben in der Liste:</translation>
    </message>
    <message>
        <source>%1 is not a Tavrel 32 wallpaper list.</source>
        <translation>%1 ist keine Hintergrundliste von Tavrel 32.</translation>
    </message>
    <message>
        <source>

Tavrel 32 starts with an unnamed list and leaves that file as it is.</source>
        <translation>

Tavrel 32 beginnt mit einer unbenannten Liste und lässt die Datei unverändert.</translation>
    </message>
    <message>
        <source>The wallpaper list %1 could not be saved:
%2</source>
        <translation>Die Hintergrundliste %1 konnte nicht gespeichert werden:
%2</translation>
    </message>
    <message>
        <source>Tavrel Files (*.wpr)</source>
        <translation>Tavrel-Dateien (*.wpr)</translation>
    </message>
    <message>
        <source>It could not be read.</source>
        <translation>Sie konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>It is a folder.</source>
        <translation>Es ist ein Ordner.</translation>
    </message>
    <message>
        <source>untitled</source>
        <translation>unbenannt</translation>
    </message>
    <message>
        <source>Save changes to %1?</source>
        <translation>Änderungen an %1 speichern?</translation>
    </message>
    <message>
        <source>The wallpaper list %1 could not be opened:
%2</source>
        <translation>Die Hintergrundliste %1 konnte nicht geöffnet werden:
%2</translation>
    </message>
    <message>
        <source>Add new BMP and JPEG files to the current list</source>
        <translation>Neue BMP- und JPEG-Dateien zur aktuellen Liste hinzufügen</translation>
    </message>
    <message>
        <source>Remove the currently selected file(s) from the list</source>
        <translation>Die ausgewählten Dateien aus der Liste entfernen</translation>
    </message>
    <message>
        <source>Set the properties for the currently selected file</source>
        <translation>Die Eigenschaften der ausgewählten Datei festlegen</translation>
    </message>
    <message>
        <source>Close Tavrel 32</source>
        <translation>Tavrel 32 beenden</translation>
    </message>
    <message>
        <source>Use the currently selected file as wallpaper</source>
        <translation>Die ausgewählte Datei als Hintergrund verwenden</translation>
    </message>
    <message>
        <source>Change the program appearance and behavior</source>
        <translation>Aussehen und Verhalten des Programms ändern</translation>
    </message>
    <message>
        <source>Stop or start automatically changing wallpaper</source>
        <translation>Den automatischen Hintergrundwechsel anhalten oder fortsetzen</translation>
    </message>
    <message>
        <source>Scan disks for BMP and JPEG files</source>
        <translation>Laufwerke nach BMP- und JPEG-Dateien durchsuchen</translation>
    </message>
    <message>
        <source>Edit the currently selected file with an external program</source>
        <translation>Die ausgewählte Datei mit einem anderen Programm bearbeiten</translation>
    </message>
    <message>
        <source>Select the next file as wallpaper</source>
        <translation>Die nächste Datei als Hintergrund wählen</translation>
    </message>
    <message>
        <source>Select the previous file as wallpaper</source>
        <translation>Die vorherige Datei als Hintergrund wählen</translation>
    </message>
    <message>
        <source>Change the size of the Tavrel 32 window</source>
        <translation>Die Größe des Fensters von Tavrel 32 ändern</translation>
    </message>
    <message>
        <source>Move the Tavrel 32 window</source>
        <translation>Das Fenster von Tavrel 32 verschieben</translation>
    </message>
    <message>
        <source>Minimize the Tavrel 32 window</source>
        <translation>Das Fenster von Tavrel 32 minimieren</translation>
    </message>
    <message>
        <source>Maximize the Tavrel 32 window</source>
        <translation>Das Fenster von Tavrel 32 maximieren</translation>
    </message>
    <message>
        <source>Restore the Tavrel 32 window</source>
        <translation>Das Fenster von Tavrel 32 wiederherstellen</translation>
    </message>
    <message>
        <source>File related operations</source>
        <translation>Befehle für Dateien</translation>
    </message>
    <message>
        <source>Editing operations</source>
        <translation>Befehle zum Bearbeiten</translation>
    </message>
    <message>
        <source>General program options</source>
        <translation>Allgemeine Programmoptionen</translation>
    </message>
    <message>
        <source>Program appearance options</source>
        <translation>Optionen für das Aussehen des Programms</translation>
    </message>
    <message>
        <source>Program help and copyright information</source>
        <translation>Hilfe und Copyright-Informationen</translation>
    </message>
    <message>
        <source>Show program information and copyright text</source>
        <translation>Programminformationen und Copyright zeigen</translation>
    </message>
    <message>
        <source>Open an existing wallpaper list</source>
        <translation>Eine vorhandene Hintergrundliste öffnen</translation>
    </message>
    <message>
        <source>Create a new, empty wallpaper list</source>
        <translation>Eine neue, leere Hintergrundliste anlegen</translation>
    </message>
    <message>
        <source>Save the current wallpaper list</source>
        <translation>Die aktuelle Hintergrundliste speichern</translation>
    </message>
    <message>
        <source>Save the current wallpaper list with a new name</source>
        <translation>Die aktuelle Hintergrundliste unter einem neuen Namen speichern</translation>
    </message>
    <message>
        <source>Change the font used to display the list</source>
        <translation>Die Schrift der Liste ändern</translation>
    </message>
    <message>
        <source>Show or hide the application toolbar</source>
        <translation>Die Symbolleiste ein- oder ausblenden</translation>
    </message>
    <message>
        <source>Show or hide the hint text under the mouse</source>
        <translation>Den Hinweistext unter der Maus ein- oder ausblenden</translation>
    </message>
    <message>
        <source>Permanently delete the current file(s)</source>
        <translation>Die ausgewählten Dateien endgültig löschen</translation>
    </message>
    <message>
        <source>Hide the desktop icons</source>
        <translation>Die Desktop-Symbole ausblenden</translation>
    </message>
    <message>
        <source>Move list items up in the wallpaper list</source>
        <translation>Einträge in der Hintergrundliste nach oben verschieben</translation>
    </message>
    <message>
        <source>Move list items down in the wallpaper list</source>
        <translation>Einträge in der Hintergrundliste nach unten verschieben</translation>
    </message>
    <message>
        <source>Display the table of contents for the online documentation</source>
        <translation>Das Inhaltsverzeichnis der Hilfe zeigen</translation>
    </message>
    <message>
        <source>Search the online documentation</source>
        <translation>In der Hilfe suchen</translation>
    </message>
    <message>
        <source>Show all keyboard commands</source>
        <translation>Alle Tastaturbefehle zeigen</translation>
    </message>
    <message>
        <source>Sort filelist in ascending order, using the entire pathname</source>
        <translation>Die Dateiliste aufsteigend nach dem vollständigen Pfad sortieren</translation>
    </message>
    <message>
        <source>Sort filelist in descending order, using the entire pathname</source>
        <translation>Die Dateiliste absteigend nach dem vollständigen Pfad sortieren</translation>
    </message>
    <message>
        <source>Sort filelist in ascending order, using the filename only</source>
        <translation>Die Dateiliste aufsteigend nur nach dem Dateinamen sortieren</translation>
    </message>
    <message>
        <source>Sort filelist in descending order, using the filename only</source>
        <translation>Die Dateiliste absteigend nur nach dem Dateinamen sortieren</translation>
    </message>
    <message>
        <source>Show the full pathnames of the files in the filelist</source>
        <translation>Die vollständigen Pfade der Dateien in der Liste zeigen</translation>
    </message>
    <message>
        <source>Refresh the file list.</source>
        <translation>Die Dateiliste aktualisieren.</translation>
    </message>
    <message>
        <source>Clear desktop wallpaper</source>
        <translation>Das Hintergrundbild des Desktops entfernen</translation>
    </message>
    <message>
        <source>Set the wallpaper that appears on the logon screen</source>
        <translation>Den Hintergrund des Anmeldebildschirms festlegen</translation>
    </message>
    <message>
        <source>&amp;Remove file	Del</source>
        <translation>Datei ent&amp;fernen	Del</translation>
    </message>
    <message>
        <source>&amp;Remove files	Del</source>
        <translation>Dateien ent&amp;fernen	Del</translation>
    </message>
    <message>
        <source>&amp;Delete file	Ctrl+Del</source>
        <translation>Datei &amp;löschen	Ctrl+Del</translation>
    </message>
    <message>
        <source>&amp;Delete files	Ctrl+Del</source>
        <translation>Dateien &amp;löschen	Ctrl+Del</translation>
    </message>
    <message>
        <source>Res&amp;ume</source>
        <translation>&amp;Fortsetzen</translation>
    </message>
    <message>
        <source>S&amp;uspend</source>
        <translation>&amp;Anhalten</translation>
    </message>
    <message>
        <source>&amp;Add files...	Ins</source>
        <translation>Dateien &amp;hinzufügen...	Ins</translation>
    </message>
    <message>
        <source>&amp;Properties...	Alt+Enter</source>
        <translation>&amp;Eigenschaften...	Alt+Enter</translation>
    </message>
    <message>
        <source>Move &amp;up	Alt+Up Arrow</source>
        <translation>Nach &amp;oben	Alt+Up Arrow</translation>
    </message>
    <message>
        <source>Move do&amp;wn	Alt+Down Arrow</source>
        <translation>Nach &amp;unten	Alt+Down Arrow</translation>
    </message>
    <message>
        <source>&amp;Edit bitmap file	Ctrl+Enter</source>
        <translation>Bild&amp;datei bearbeiten	Ctrl+Enter</translation>
    </message>
    <message>
        <source>&amp;Clear wallpaper	Ctrl+R</source>
        <translation>Hintergrundbild lee&amp;ren	Ctrl+R</translation>
    </message>
    <message>
        <source>&amp;Preferences...</source>
        <translation>&amp;Einstellungen...</translation>
    </message>
    <message>
        <source>&amp;Suspend	Ctrl+U</source>
        <translation>&amp;Anhalten	Ctrl+U</translation>
    </message>
    <message>
        <source>&amp;Font	Ctrl+F</source>
        <translation>&amp;Schrift	Ctrl+F</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>&amp;Symbolleiste</translation>
    </message>
    <message>
        <source>Too&amp;ltips</source>
        <translation>&amp;Quickinfos</translation>
    </message>
    <message>
        <source>Hide &amp;desktop icons	Ctrl+I</source>
        <translation>&amp;Desktop-Symbole ausblenden	Ctrl+I</translation>
    </message>
    <message>
        <source>Show &amp;full pathname in list	Ctrl+D</source>
        <translation>&amp;Vollständigen Pfad in der Liste zeigen	Ctrl+D</translation>
    </message>
    <message>
        <source>Ascending, full &amp;pathname</source>
        <translation>Aufsteigend, vollständiger &amp;Pfad</translation>
    </message>
    <message>
        <source>Descending, &amp;full pathname</source>
        <translation>Absteigend, &amp;vollständiger Pfad</translation>
    </message>
    <message>
        <source>Ascending, filename &amp;only</source>
        <translation>Aufsteigend, nur &amp;Dateiname</translation>
    </message>
    <message>
        <source>Descending, file&amp;name only</source>
        <translation>Absteigend, nur Datei&amp;name</translation>
    </message>
    <message>
        <source>&amp;Contents	F1</source>
        <translation>&amp;Inhalt	F1</translation>
    </message>
    <message>
        <source>&amp;Search...</source>
        <translation>&amp;Suchen...</translation>
    </message>
    <message>
        <source>&amp;Keyboard</source>
        <translation>&amp;Tastatur</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Sort</source>
        <translation>Sor&amp;tieren</translation>
    </message>
    <message>
        <source>&amp;Refresh list	F5</source>
        <translation>Liste &amp;aktualisieren	F5</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Unable to obtain the main menu for this window</source>
        <translation>Das Hauptmenü dieses Fensters ist nicht verfügbar</translation>
    </message>
    <message>
        <source>Internal Error!!!</source>
        <translation>Interner Fehler!!!</translation>
    </message>
    <message>
        <source>GetMenuItemIndexFromId Failure!!!</source>
        <translation>GetMenuItemIndexFromId fehlgeschlagen!!!</translation>
    </message>
    <message>
        <source>Set as defaul&amp;t wallpaper	Shift+Enter</source>
        <translation>Als &amp;Standardhintergrund festlegen	Shift+Enter</translation>
    </message>
    <message>
        <source>Pre&amp;ferences...</source>
        <translation>E&amp;instellungen...</translation>
    </message>
    <message>
        <source>N&amp;ext Wallpaper File	Ctrl+X</source>
        <translation>&amp;Nächste Hintergrunddatei	Ctrl+X</translation>
    </message>
    <message>
        <source>Pre&amp;vious Wallpaper File	Ctrl+P</source>
        <translation>&amp;Vorherige Hintergrunddatei	Ctrl+P</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>The login start could not be changed: %1</source>
        <translation>Der Start beim Anmelden konnte nicht geändert werden: %1</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Next wallpaper file</source>
        <translation>Nächste Hintergrunddatei</translation>
    </message>
    <message>
        <source>Previous wallpaper file</source>
        <translation>Vorherige Hintergrunddatei</translation>
    </message>
    <message>
        <source>Previous wallpaper file (Win+P)</source>
        <translation>Vorherige Hintergrunddatei (Win+P)</translation>
    </message>
    <message>
        <source>Next wallpaper file (Win+X)</source>
        <translation>Nächste Hintergrunddatei (Win+X)</translation>
    </message>
</context>
<context>
    <name>CWallpaperListBox</name>
    <message>
        <source>current wallpaper</source>
        <translation>aktueller Hintergrund</translation>
    </message>
</context>
<context>
    <name>SettingsDamage</name>
    <message>
        <source>The settings file %1 %2 and was not read. The settings start from their defaults.</source>
        <translation>Die Einstellungsdatei %1: %2; sie wurde nicht gelesen. Die Einstellungen beginnen mit ihren Standardwerten.</translation>
    </message>
    <message>
        <source>

The file could not be moved aside.</source>
        <translation>

Die Datei konnte nicht beiseitegelegt werden.</translation>
    </message>
    <message>
        <source>

The file was moved aside as %1.</source>
        <translation>

Die Datei wurde als %1 beiseitegelegt.</translation>
    </message>
    <message numerus="yes">
        <source>The settings file %1 was damaged: %n line(s) could not be read and were left out. Every other setting was kept.</source>
        <translation>
            <numerusform>Die Einstellungsdatei %1 war beschädigt: %n Zeile konnte nicht gelesen werden und wurde ausgelassen. Alle anderen Einstellungen blieben erhalten.</numerusform>
            <numerusform>Die Einstellungsdatei %1 war beschädigt: %n Zeilen konnten nicht gelesen werden und wurden ausgelassen. Alle anderen Einstellungen blieben erhalten.</numerusform>
        </translation>
    </message>
    <message>
        <source>

The damaged file was kept as %1.</source>
        <translation>

Die beschädigte Datei wurde als %1 aufbewahrt.</translation>
    </message>
    <message>
        <source>

No copy of the damaged file could be made.</source>
        <translation>

Von der beschädigten Datei konnte keine Kopie angelegt werden.</translation>
    </message>
</context>
</TS>
