<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>Panels</name>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Show</source>
        <translation>Afficher</translation>
    </message>
</context>
<context>
    <name>ReminderController</name>
    <message>
        <source>Chimora Warning</source>
        <translation>Avertissement de Chimora</translation>
    </message>
    <message>
        <source>There are still reminders in the list.
Are you sure you want to quit?</source>
        <translation>Il reste des rappels dans la liste.
Voulez-vous vraiment quitter&#xa0;?</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Relative Delay time must be greater than zero!</source>
        <translation>Le délai doit être supérieur à zéro&#xa0;!</translation>
    </message>
    <message>
        <source>Nothing to replace!</source>
        <translation>Rien à remplacer&#xa0;!</translation>
    </message>
    <message>
        <source>Nothing to cancel!</source>
        <translation>Rien à annuler&#xa0;!</translation>
    </message>
    <message>
        <source>Nothing to delete!</source>
        <translation>Rien à supprimer&#xa0;!</translation>
    </message>
    <message>
        <source>Chimora Reminder</source>
        <translation>Rappel de Chimora</translation>
    </message>
    <message>
        <source>Expire</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>The message is too long: it has %1 characters, and a reminder&apos;s message can have at most %2.</source>
        <translation>Le message est trop long&#xa0;: il compte %1 caractères, et le message d’un rappel ne peut en compter que %2 au plus.</translation>
    </message>
    <message>
        <source>1 reminder is still pending</source>
        <translation>1 rappel est encore en attente</translation>
    </message>
    <message numerus="yes">
        <source>%n reminders are still pending</source>
        <translation>
            <numerusform>%n rappel est encore en attente</numerusform>
            <numerusform>%n rappels sont encore en attente</numerusform>
        </translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>En attente</translation>
    </message>
    <message>
        <source>Expired</source>
        <translation>Expiré</translation>
    </message>
    <message>
        <source>Adds: %1</source>
        <translation>Ajoute : %1</translation>
    </message>
    <message>
        <source>Added: %1</source>
        <translation>Ajouté : %1</translation>
    </message>
    <message>
        <source>Replaced: %1</source>
        <translation>Remplacé : %1</translation>
    </message>
</context>
<context>
    <name>infoPanel</name>
    <message>
        <source>About Chimora</source>
        <translation>À propos de Chimora</translation>
    </message>
    <message>
        <source>Chimora icon</source>
        <translation>Icône de Chimora</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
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
        <translation>Un petit pense-bête pour le bureau&#xa0;: il compte à rebours, émet un bip et vous prévient quand c’est l’heure.</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Copyright © 2026 the Chimora developers.
Released under the MIT licence: free to use, copy, modify and share, without warranty.</source>
        <translation>Copyright © 2026 les développeurs de Chimora.
Publié sous la licence MIT&#xa0;: libre d’utiliser, de copier, de modifier et de partager, sans garantie.</translation>
    </message>
    <message>
        <source>Licence</source>
        <translation>Licence</translation>
    </message>
</context>
<context>
    <name>mainWindow</name>
    <message>
        <source>Clock</source>
        <translation>Horloge</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Heure</translation>
    </message>
    <message>
        <source>Reminder</source>
        <translation>Rappel</translation>
    </message>
    <message>
        <source>&amp;Message:</source>
        <translation>&amp;Message&#xa0;:</translation>
    </message>
    <message>
        <source>What should Chimora remind you of?</source>
        <translation>Que doit vous rappeler Chimora&#xa0;?</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Ho&amp;urs:</source>
        <translation>&amp;Heures&#xa0;:</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>Heures</translation>
    </message>
    <message>
        <source>0 to 23</source>
        <translation>De 0 à 23</translation>
    </message>
    <message>
        <source>M&amp;inutes:</source>
        <translation>M&amp;inutes&#xa0;:</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>Minutes</translation>
    </message>
    <message>
        <source>0 to 59</source>
        <translation>De 0 à 59</translation>
    </message>
    <message>
        <source>&amp;Seconds:</source>
        <translation>Se&amp;condes&#xa0;:</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Secondes</translation>
    </message>
    <message>
        <source>0 to 60</source>
        <translation>De 0 à 60</translation>
    </message>
    <message>
        <source>The time is</source>
        <translation>Échéance</translation>
    </message>
    <message>
        <source>&amp;Time of day</source>
        <translation>Heure du &amp;jour</translation>
    </message>
    <message>
        <source>The reminder falls due at this time of day</source>
        <translation>Le rappel arrive à échéance à cette heure-ci</translation>
    </message>
    <message>
        <source>Dela&amp;y from now</source>
        <translation>&amp;Délai à partir de maintenant</translation>
    </message>
    <message>
        <source>The reminder falls due this long after it is added</source>
        <translation>Le rappel arrive à échéance une fois ce délai écoulé depuis son ajout</translation>
    </message>
    <message>
        <source>Falls due</source>
        <translation>Fréquence</translation>
    </message>
    <message>
        <source>&amp;Once</source>
        <translation>Une &amp;fois</translation>
    </message>
    <message>
        <source>Re&amp;peats</source>
        <translation>Se répè&amp;te</translation>
    </message>
    <message>
        <source>Repeats</source>
        <translation>Se répète</translation>
    </message>
    <message>
        <source>Falls due again after every delay (a delay only)</source>
        <translation>Revient après chaque délai (pour un délai uniquement)</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Son</translation>
    </message>
    <message>
        <source>&amp;Beep</source>
        <translation>&amp;Bip</translation>
    </message>
    <message>
        <source>&amp;No beep</source>
        <translation>Sa&amp;ns bip</translation>
    </message>
    <message>
        <source>Alert panel</source>
        <translation>Fenêtre d’alerte</translation>
    </message>
    <message>
        <source>Sho&amp;w panel</source>
        <translation>Afficher &amp;une alerte</translation>
    </message>
    <message>
        <source>No pane&amp;l</source>
        <translation>Sans a&amp;lerte</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>Aj&amp;outer</translation>
    </message>
    <message>
        <source>Add the reminder to the list (Ctrl+N)</source>
        <translation>Ajouter le rappel à la liste (Ctrl+N)</translation>
    </message>
    <message>
        <source>R&amp;eplace</source>
        <translation>&amp;Remplacer</translation>
    </message>
    <message>
        <source>Put this reminder in place of the selected one (Ctrl+R)</source>
        <translation>Mettre ce rappel à la place du rappel sélectionné (Ctrl+R)</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>Annul&amp;er</translation>
    </message>
    <message>
        <source>Stop the selected reminder; it stays listed as expired (Ctrl+K)</source>
        <translation>Arrêter le rappel sélectionné&#xa0;; il reste dans la liste comme expiré (Ctrl+K)</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Supprimer</translation>
    </message>
    <message>
        <source>Stop the selected reminder and remove it from the list (Ctrl+D)</source>
        <translation>Arrêter le rappel sélectionné et le retirer de la liste (Ctrl+D)</translation>
    </message>
    <message>
        <source>Reminders</source>
        <translation>Rappels</translation>
    </message>
    <message>
        <source>State</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Panel</source>
        <translation>Alerte</translation>
    </message>
    <message>
        <source>&amp;Reminder</source>
        <translation>Ra&amp;ppel</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>&amp;Remplacer</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;About Chimora</source>
        <translation>À &amp;propos de Chimora</translation>
    </message>
    <message>
        <source>The text shown when the reminder falls due (up to 10,000 characters)</source>
        <translation>Le texte affiché à l’échéance du rappel (10&#xa0;000 caractères au plus)</translation>
    </message>
</context>
</TS>
