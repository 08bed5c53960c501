<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>Panels</name>
    <message>
        <source>Message</source>
        <translation>Nachricht</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
</context>
<context>
    <name>ReminderController</name>
    <message>
        <source>Chimora Warning</source>
        <translation>Chimora-Warnung</translation>
    </message>
    <message>
        <source>There are still reminders in the list.
Are you sure you want to quit?</source>
        <translation>Es sind noch Erinnerungen in der Liste.
Möchten Sie Chimora wirklich beenden?</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Relative Delay time must be greater than zero!</source>
        <translation>Die Dauer muss größer als null sein!</translation>
    </message>
    <message>
        <source>Nothing to replace!</source>
        <translation>Nichts zu ersetzen!</translation>
    </message>
    <message>
        <source>Nothing to cancel!</source>
        <translation>Nichts abzubrechen!</translation>
    </message>
    <message>
        <source>Nothing to delete!</source>
        <translation>Nichts zu löschen!</translation>
    </message>
    <message>
        <source>Chimora Reminder</source>
        <translation>Chimora-Erinnerung</translation>
    </message>
    <message>
        <source>Expire</source>
        <translation>Ablaufen lassen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>The message is too long: it has %1 characters, and a reminder&apos;s message can have at most %2.</source>
        <translation>Die Nachricht ist zu lang: Sie hat %1 Zeichen, eine Erinnerung darf aber höchstens %2 haben.</translation>
    </message>
    <message>
        <source>1 reminder is still pending</source>
        <translation>1 Erinnerung steht noch aus</translation>
    </message>
    <message numerus="yes">
        <source>%n reminders are still pending</source>
        <translation>
            <numerusform>%n Erinnerung steht noch aus</numerusform>
            <numerusform>%n Erinnerungen stehen noch aus</numerusform>
        </translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Expired</source>
        <translation>Abgelaufen</translation>
    </message>
    <message>
        <source>Adds: %1</source>
        <translation>Fügt hinzu: %1</translation>
    </message>
    <message>
        <source>Added: %1</source>
        <translation>Hinzugefügt: %1</translation>
    </message>
    <message>
        <source>Replaced: %1</source>
        <translation>Ersetzt: %1</translation>
    </message>
</context>
<context>
    <name>infoPanel</name>
    <message>
        <source>About Chimora</source>
        <translation>Über Chimora</translation>
    </message>
    <message>
        <source>Chimora icon</source>
        <translation>Chimora-Symbol</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Version 1.0.0</source>
        <translation>Version 1.0.0</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>A small desktop reminder: it counts down, beeps and tells you when it is time.</source>
        <translation>Ein kleiner Erinnerungshelfer für den Desktop: Er zählt herunter, piept und sagt Ihnen, wenn es so weit ist.</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Copyright © 2026 the Chimora developers.
Released under the MIT licence: free to use, copy, modify and share, without warranty.</source>
        <translation>Copyright © 2026 die Chimora-Entwickler.
Veröffentlicht unter der MIT-Lizenz: frei zu nutzen, zu kopieren, zu verändern und weiterzugeben, ohne Gewährleistung.</translation>
    </message>
    <message>
        <source>Licence</source>
        <translation>Lizenz</translation>
    </message>
</context>
<context>
    <name>mainWindow</name>
    <message>
        <source>Clock</source>
        <translation>Uhr</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Reminder</source>
        <translation>Erinnerung</translation>
    </message>
    <message>
        <source>&amp;Message:</source>
        <translation>&amp;Nachricht:</translation>
    </message>
    <message>
        <source>What should Chimora remind you of?</source>
        <translation>Woran soll Chimora Sie erinnern?</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Nachricht</translation>
    </message>
    <message>
        <source>Ho&amp;urs:</source>
        <translation>&amp;Stunden:</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>Stunden</translation>
    </message>
    <message>
        <source>0 to 23</source>
        <translation>0 bis 23</translation>
    </message>
    <message>
        <source>M&amp;inutes:</source>
        <translation>M&amp;inuten:</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>0 to 59</source>
        <translation>0 bis 59</translation>
    </message>
    <message>
        <source>&amp;Seconds:</source>
        <translation>Se&amp;kunden:</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>0 to 60</source>
        <translation>0 bis 60</translation>
    </message>
    <message>
        <source>The time is</source>
        <translation>Zeitangabe</translation>
    </message>
    <message>
        <source>&amp;Time of day</source>
        <translation>&amp;Uhrzeit</translation>
    </message>
    <message>
        <source>The reminder falls due at this time of day</source>
        <translation>Die Erinnerung wird zu dieser Uhrzeit fällig</translation>
    </message>
    <message>
        <source>Dela&amp;y from now</source>
        <translation>Dauer ab &amp;jetzt</translation>
    </message>
    <message>
        <source>The reminder falls due this long after it is added</source>
        <translation>Die Erinnerung wird so lange nach dem Hinzufügen fällig</translation>
    </message>
    <message>
        <source>Falls due</source>
        <translation>Fällig</translation>
    </message>
    <message>
        <source>&amp;Once</source>
        <translation>&amp;Einmal</translation>
    </message>
    <message>
        <source>Re&amp;peats</source>
        <translation>&amp;Wiederholt</translation>
    </message>
    <message>
        <source>Repeats</source>
        <translation>Wiederholt</translation>
    </message>
    <message>
        <source>Falls due again after every delay (a delay only)</source>
        <translation>Wird nach jeder Dauer erneut fällig (nur bei einer Dauer)</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>&amp;Beep</source>
        <translation>&amp;Piepton</translation>
    </message>
    <message>
        <source>&amp;No beep</source>
        <translation>Stu&amp;mm</translation>
    </message>
    <message>
        <source>Alert panel</source>
        <translation>Hinweisfenster</translation>
    </message>
    <message>
        <source>Sho&amp;w panel</source>
        <translation>Fenster &amp;zeigen</translation>
    </message>
    <message>
        <source>No pane&amp;l</source>
        <translation>&amp;Ohne Fenster</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>Hinzu&amp;fügen</translation>
    </message>
    <message>
        <source>Add the reminder to the list (Ctrl+N)</source>
        <translation>Die Erinnerung zur Liste hinzufügen (Strg+N)</translation>
    </message>
    <message>
        <source>R&amp;eplace</source>
        <translation>Erse&amp;tzen</translation>
    </message>
    <message>
        <source>Put this reminder in place of the selected one (Ctrl+R)</source>
        <translation>Diese Erinnerung an die Stelle der ausgewählten setzen (Strg+R)</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>A&amp;bbrechen</translation>
    </message>
    <message>
        <source>Stop the selected reminder; it stays listed as expired (Ctrl+K)</source>
        <translation>Die ausgewählte Erinnerung abbrechen; sie bleibt als abgelaufen in der Liste (Strg+K)</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Stop the selected reminder and remove it from the list (Ctrl+D)</source>
        <translation>Die ausgewählte Erinnerung abbrechen und aus der Liste entfernen (Strg+D)</translation>
    </message>
    <message>
        <source>Reminders</source>
        <translation>Erinnerungen</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Panel</source>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>&amp;Reminder</source>
        <translation>E&amp;rinnerung</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>&amp;Ersetzen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>Beende&amp;n</translation>
    </message>
    <message>
        <source>&amp;About Chimora</source>
        <translation>Ü&amp;ber Chimora</translation>
    </message>
    <message>
        <source>The text shown when the reminder falls due (up to 10,000 characters)</source>
        <translation>Der Text, der erscheint, wenn die Erinnerung fällig wird (bis zu 10.000 Zeichen)</translation>
    </message>
</context>
</TS>
